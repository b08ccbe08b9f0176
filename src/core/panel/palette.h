#pragma once

#include <array>
#include <string_view>

namespace ebsim {

// One of the eight colour buttons of the palette block, with the sample line
// drawn beside it in the colour it selects.
struct PaletteButton {
  std::string_view label;
  float x, y;    // top-left corner of the button, screen pixels
  float colour;  // palette index of the runs it starts
  float lineX1, lineX2, lineY;
};

inline constexpr float kPaletteButtonWidth = 10;
inline constexpr float kPaletteButtonHeight = 8;

// In label order: "1" to "4" are the left column (rows 0 to 3), "5" to "8" the right one.
inline constexpr std::array<PaletteButton, 8> kPaletteButtons = {{
    {"1", 530, 323, 0, 545, 565, 327},
    {"2", 530, 333, 1, 545, 565, 337},
    {"3", 530, 343, 2, 545, 565, 347},
    {"4", 530, 353, 3, 545, 565, 357},
    {"5", 575, 323, 11, 590, 610, 327},
    {"6", 575, 333, 12, 590, 610, 337},
    {"7", 575, 343, 13, 590, 610, 347},
    {"8", 575, 353, 14, 590, 610, 357},
}};

inline constexpr std::size_t kPaletteRows = 4;

}  // namespace ebsim
