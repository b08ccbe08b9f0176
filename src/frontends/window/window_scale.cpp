#include "frontends/window/window_scale.h"

#include <algorithm>

#include "core/raster/graphics.h"

namespace ebsim {

WindowSize OpeningWindowSize(int requested, int width_px, int height_px) {
  WindowSize size;
  if (width_px <= 0 || height_px <= 0) {
    size.scale = std::max(1, requested);
  } else {
    const int fits = std::min(width_px / kScreenWidth, height_px / kScreenHeight);
    size.scale = requested >= 1 && requested <= fits ? requested : fits;
    size.reduced = requested > fits;
  }
  if (size.scale >= 1) {
    size.width_px = kScreenWidth * size.scale;
    size.height_px = kScreenHeight * size.scale;
  } else {  // the width or the height of the area, whichever leaves the 4:3 inside
    const long long width = std::min<long long>(
        width_px, static_cast<long long>(height_px) * kScreenWidth / kScreenHeight);
    size.width_px = static_cast<int>(std::max(1LL, width));
    size.height_px = static_cast<int>(std::max(1LL, width * kScreenHeight / kScreenWidth));
  }
  return size;
}

namespace {

// The surface and a keypad of keypad_w x keypad_h surface pixels on `side`
// (none when both are 0) placed in width x height. whole: the whole-number
// factor to use, or 0 to fill.
SurfacePlacement Arrange(long long width, long long height, long long whole, KeypadSide side,
                         long long keypad_w, long long keypad_h) {
  const long long units_w = kScreenWidth + keypad_w, units_h = kScreenHeight + keypad_h;
  // The whole area's size in pixels at the factor, surface and keypad together.
  long long area_w = 0, area_h = 0;
  if (whole >= 1) {
    area_w = units_w * whole;
    area_h = units_h * whole;
  } else if (width * units_h <= height * units_w) {  // the width decides
    area_w = width;
    area_h = width * units_h / units_w;
  } else {  // the height decides
    area_h = height;
    area_w = height * units_w / units_h;
  }
  const long long surface_w = area_w * kScreenWidth / units_w;
  const long long surface_h = area_h * kScreenHeight / units_h;
  const long long left = std::max(0LL, (width - area_w) / 2);
  const long long top = std::max(0LL, (height - area_h) / 2);
  SurfacePlacement place;
  place.surface = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(surface_w),
                   static_cast<int>(surface_h)};
  place.keypadSide = side;
  if (keypad_w > 0)
    place.keypad = AreaRect{static_cast<int>(left + surface_w), static_cast<int>(top),
                            static_cast<int>(area_w - surface_w), static_cast<int>(surface_h)};
  else if (keypad_h > 0)
    place.keypad = AreaRect{static_cast<int>(left), static_cast<int>(top + surface_h),
                            static_cast<int>(surface_w), static_cast<int>(area_h - surface_h)};
  return place;
}

// The largest whole-number factor at which units_w x units_h fit.
long long WholeFactor(long long width, long long height, long long units_w, long long units_h) {
  return std::min(width / units_w, height / units_h);
}

}  // namespace

SurfacePlacement PlaceSurface(int width_px, int height_px, Scaling scaling, bool keypad) {
  const long long width = std::max(0, width_px), height = std::max(0, height_px);
  const bool whole = scaling == Scaling::kWholeNumbers;
  if (!keypad) {
    const long long factor =
        whole ? std::max(1LL, WholeFactor(width, height, kScreenWidth, kScreenHeight)) : 0;
    return Arrange(width, height, factor, KeypadSide::kRight, 0, 0);
  }
  const auto arrange = [&](KeypadSide side, long long factor) {
    const bool right = side == KeypadSide::kRight;
    const KeypadShape& shape = ShapeOf(side);
    return Arrange(width, height, factor, side, right ? shape.width : 0, right ? 0 : shape.height);
  };
  long long rightWhole = 0, belowWhole = 0;
  if (whole) {
    rightWhole = WholeFactor(width, height, kScreenWidth + kKeypadRight.width, kScreenHeight);
    belowWhole = WholeFactor(width, height, kScreenWidth, kScreenHeight + kKeypadBelow.height);
  }
  const SurfacePlacement right = arrange(KeypadSide::kRight, rightWhole);
  const SurfacePlacement below = arrange(KeypadSide::kBelow, belowWhole);
  if (whole && (rightWhole >= 1 || belowWhole >= 1)) return belowWhole > rightWhole ? below : right;
  if (whole) return PlaceSurface(width_px, height_px, Scaling::kFill, /*keypad=*/true);
  return below.surface.width_px > right.surface.width_px ? below : right;
}

namespace {

// The point of `area` at (x_px, y_px) in a picture of units_w x units_h
// shown over the whole of it; false off the area.
bool PointIn(const AreaRect& area, int x_px, int y_px, long long units_w, long long units_h,
             long long& x, long long& y) {
  if (!area.Holds(x_px, y_px)) return false;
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
  const KeypadShape& shape = ShapeOf(place.keypadSide);
  long long x = 0, y = 0;
  if (!place.keypad || !PointIn(*place.keypad, x_px, y_px, shape.width, shape.height, x, y))
    return "";
  for (const KeypadKey& key : shape.keys)
    if (x >= key.left && x <= key.left + key.width && y >= key.top && y <= key.top + key.height)
      return key.keyText;
  return "";
}

}  // namespace ebsim
