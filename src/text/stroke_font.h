#pragma once

#include <string_view>

#include "platform/graphics.h"

namespace ebsim {

// Draws text as a row of cells of charWidth x charHeight world units from
// (x, y), the top-left corner of the first cell, in the stroke font. Draws only
// when mode is exactly "DD". A width strictly between -4 and 4 becomes 4 (or -4
// when it is 0 or negative) at the first drawn glyph, and the caller's
// variable keeps the new value.
void DrawText(Graphics& graphics, float x, float y, float& charWidth, float charHeight,
              float colour, std::string_view text, std::string_view mode);

// One character's glyph in the cell whose left edge is cellX; applies the width rule.
void DrawGlyph(Graphics& graphics, float cellX, float y, float& charWidth, float charHeight,
               float colour, std::string_view character);

}  // namespace ebsim
