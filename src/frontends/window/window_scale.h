#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/panel/click_text.h"

namespace ebsim {

// The size a window opens at in a usable display area of width_px x height_px
// (the display less its panels and the window's own frame): the 640 x 480
// surface at the whole factor `requested` when that fits, else at the largest
// whole factor that fits (for `requested` 0, none asked for, as well). An area
// that holds not even one screen gets the largest 4:3 size inside it, scale 0;
// no area at all (nothing known of the display) gets scale 1.
struct WindowSize {
  int width_px = 0, height_px = 0;
  int scale = 1;         // the whole factor; 0 when the window is smaller than one screen
  bool reduced = false;  // the factor asked for did not fit
};
[[nodiscard]] WindowSize OpeningWindowSize(int requested, int width_px, int height_px);

// How the surface is shown in a drawing area: filling it at any factor, or at
// whole-number factors only (when a scale was asked for), the 4:3 kept either way.
enum class Scaling { kFill, kWholeNumbers };

// A rectangle of drawing-area pixels.
struct AreaRect {
  int left_px = 0, top_px = 0, width_px = 0, height_px = 0;
  [[nodiscard]] bool Holds(int x_px, int y_px) const {
    return x_px >= left_px && y_px >= top_px && x_px < left_px + width_px &&
           y_px < top_px + height_px;
  }
};

// The keypad of a touch screen, shown while an entry field is open: a strip
// right of the surface (160 x 480 surface pixels) or, where that leaves the
// surface larger, under it (640 x 160), at the surface's own factor. Its keys
// send the key texts a keyboard sends for them.
enum class KeypadSide { kRight, kBelow };
struct KeypadKey {
  int left, top, width, height;  // in the strip's pixels, as a button's box
  const char* label;
  const char* keyText;
};
inline constexpr int kKeypadKeyCount = 16;
struct KeypadShape {
  int width, height;  // of the strip, in surface pixels
  std::array<KeypadKey, kKeypadKeyCount> keys;
};
inline constexpr KeypadShape kKeypadRight{160,
                                          480,
                                          {{{4, 6, 48, 70, "7", "7"},
                                            {56, 6, 48, 70, "8", "8"},
                                            {108, 6, 48, 70, "9", "9"},
                                            {4, 84, 48, 70, "4", "4"},
                                            {56, 84, 48, 70, "5", "5"},
                                            {108, 84, 48, 70, "6", "6"},
                                            {4, 162, 48, 70, "1", "1"},
                                            {56, 162, 48, 70, "2", "2"},
                                            {108, 162, 48, 70, "3", "3"},
                                            {4, 240, 48, 70, "0", "0"},
                                            {56, 240, 48, 70, ".", "."},
                                            {108, 240, 48, 70, "-", "-"},
                                            {4, 318, 48, 70, "e", "e"},
                                            {56, 318, 48, 70, "DEL", "\b"},
                                            {108, 318, 48, 70, "ESC", "\x1b"},
                                            {4, 396, 152, 78, "ENTER", "\r"}}}};
inline constexpr KeypadShape kKeypadBelow{640,
                                          160,
                                          {{{4, 6, 72, 70, "1", "1"},
                                            {84, 6, 72, 70, "2", "2"},
                                            {164, 6, 72, 70, "3", "3"},
                                            {244, 6, 72, 70, "4", "4"},
                                            {324, 6, 72, 70, "5", "5"},
                                            {404, 6, 72, 70, "6", "6"},
                                            {484, 6, 72, 70, "7", "7"},
                                            {564, 6, 72, 70, "8", "8"},
                                            {4, 84, 72, 70, "9", "9"},
                                            {84, 84, 72, 70, "0", "0"},
                                            {164, 84, 72, 70, ".", "."},
                                            {244, 84, 72, 70, "-", "-"},
                                            {324, 84, 72, 70, "e", "e"},
                                            {404, 84, 72, 70, "DEL", "\b"},
                                            {484, 84, 72, 70, "ESC", "\x1b"},
                                            {564, 84, 72, 70, "ENTER", "\r"}}}};
[[nodiscard]] inline const KeypadShape& ShapeOf(KeypadSide side) {
  return side == KeypadSide::kRight ? kKeypadRight : kKeypadBelow;
}

// Where the surface (and the keypad, when it is shown) lies in a drawing area
// of width_px x height_px: the largest factor that fits, whole numbers and at
// least 1 for kWholeNumbers, centred, the rest a black border; left and top
// borders rounded down. The keypad goes on the side that leaves the surface
// larger (right on a tie); where it fits at no whole-number factor of 1 or
// more, it is shown at the factor that fills.
struct SurfacePlacement {
  AreaRect surface;
  std::optional<AreaRect> keypad;
  KeypadSide keypadSide = KeypadSide::kRight;
};
[[nodiscard]] SurfacePlacement PlaceSurface(int width_px, int height_px, Scaling scaling,
                                            bool keypad = false);

// The surface pixel shown at (x_px, y_px); nullopt off the surface.
[[nodiscard]] std::optional<SurfacePoint> SurfacePixelAt(const SurfacePlacement& place, int x_px,
                                                         int y_px);

// The key text of the keypad key shown at (x_px, y_px); "" off the keys or
// when no keypad is shown.
[[nodiscard]] std::string KeypadKeyAt(const SurfacePlacement& place, int x_px, int y_px);

}  // namespace ebsim
