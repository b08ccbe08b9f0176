#pragma once

#include <string_view>

#include "core/raster/graphics.h"

namespace ebsim {

// A button box of (width + 1) x (height + 1) pixels at (x, y) in screen pixels,
// grey with a bevel and a centred caption in the stroke font.
void DrawButtonUp(Graphics& graphics, float x, float y, float width, float height,
                  std::string_view label, PaletteIndex labelColour);
void DrawButtonDown(Graphics& graphics, float x, float y, float width, float height,
                    std::string_view label, PaletteIndex labelColour);

}  // namespace ebsim
