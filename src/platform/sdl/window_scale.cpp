/*
 * Fits the 640 x 480 surface, with an optional keypad on its right, into a window and maps window
 * pixels back to what lies under them. PlaceSurface computes the rectangles; SurfacePixelAt and
 * KeypadKeyAt undo its scaling through PointIn, so they need the placement that is on display. No
 * state is kept between calls.
 */
#include "platform/sdl/window_scale.h"

#include <algorithm>

#include "platform/graphics.h"

namespace ebsim {

int WindowScale(int requested, int width_px, int height_px) {
  if (requested >= 1) return requested;
  // The tighter direction decides: 1920 x 1080 gives min(3, 2) = 2, and 600 x 400 gives 0, raised
  // to 1.
  return std::max(1, std::min(width_px / kScreenWidth, height_px / kScreenHeight));
}

SurfacePlacement PlaceSurface(int width_px, int height_px, Scaling scaling, bool keypad) {
  const long long units = kScreenWidth + (keypad ? kKeypadWidth : 0);
  const long long width = std::max(0, width_px), height = std::max(0, height_px);
  // The surface's width and height and the keypad's width, in pixels.
  long long surface_w = 0, surface_h = 0, keypad_w = 0;
  long long whole = std::min(width / units, height / kScreenHeight);
  // Without a keypad the scale stays at least 1, even if the surface overflows the window; with
  // one, 0 falls through to the fractional fit below.
  if (scaling == Scaling::kWholeNumbers && !keypad) whole = std::max(1LL, whole);
  if (scaling == Scaling::kWholeNumbers && whole >= 1) {
    surface_w = kScreenWidth * whole;
    surface_h = kScreenHeight * whole;
    keypad_w = keypad ? kKeypadWidth * whole : 0;
  } else if (width * kScreenHeight <= height * units) {  // the width decides
    surface_w = width * kScreenWidth / units;
    surface_h = width * kScreenHeight / units;
    // Taking the remainder, not a second rounded division, makes both widths add up to exactly
    // `width`.
    keypad_w = keypad ? width - surface_w : 0;
  } else {  // the height decides
    surface_h = height;
    surface_w = height * kScreenWidth / kScreenHeight;
    keypad_w = keypad ? height * kKeypadWidth / kScreenHeight : 0;
  }
  SurfacePlacement place;
  // A surface larger than the window would give a negative margin; it is pinned to the top left
  // instead.
  const long long left = std::max(0LL, (width - surface_w - keypad_w) / 2);
  const long long top = std::max(0LL, (height - surface_h) / 2);
  place.surface = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(surface_w),
                   static_cast<int>(surface_h)};
  if (keypad)
    place.keypad = AreaRect{static_cast<int>(left + surface_w), static_cast<int>(top),
                            static_cast<int>(keypad_w), static_cast<int>(surface_h)};
  return place;
}

namespace {

// The point of `area` at (x_px, y_px) in a picture of units_w x units_h
// shown over the whole of it; false off the area.
bool PointIn(const AreaRect& area, int x_px, int y_px, long long units_w, long long units_h,
             long long& x, long long& y) {
  if (!area.Holds(x_px, y_px)) return false;
  // Multiplying before dividing keeps the fraction: in a 1280-pixel-wide surface, offset 1279
  // gives 1279 * 640 / 1280 = 639.
  x = static_cast<long long>(x_px - area.left_px) * units_w / area.width_px;
  y = static_cast<long long>(y_px - area.top_px) * units_h / area.height_px;
  return x >= 0 && y >= 0 && x < units_w && y < units_h;
}

}  // namespace

std::optional<SurfacePoint> SurfacePixelAt(const SurfacePlacement& place, int x_px, int y_px) {
  long long x = 0, y = 0;
  if (!PointIn(place.surface, x_px, y_px, kScreenWidth, kScreenHeight, x, y)) return std::nullopt;
  return SurfacePoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

std::string KeypadKeyAt(const SurfacePlacement& place, int x_px, int y_px) {
  long long x = 0, y = 0;
  if (!place.keypad || !PointIn(*place.keypad, x_px, y_px, kKeypadWidth, kScreenHeight, x, y))
    return "";
  // Both edges of a key count as inside, so where keys touch, the earlier one in kKeypadKeys wins.
  for (const KeypadKey& key : kKeypadKeys)
    if (x >= key.left && x <= key.left + key.width && y >= key.top && y <= key.top + key.height)
      return key.keyText;
  return "";
}

}  // namespace ebsim
