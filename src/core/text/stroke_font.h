#pragma once

#include <array>
#include <string_view>

#include "core/raster/graphics.h"
#include "core/text/glyph_table.h"

namespace ebsim {

// Draws text as a row of cells of charWidth x charHeight world units from
// (x, y), the top-left corner of the first cell, in the stroke font; each byte
// is one code page 437 character and advances one cell. Draws only when mode
// is exactly "DD". Every character passes through DrawGlyph's width rule, so a
// width strictly between -4 and 4 becomes 4 (or -4 when it is 0 or negative)
// at the first character and the caller's variable keeps the new value; an
// empty text or another mode leaves the width alone. Strokes are clipped to
// the current viewport; no input can draw outside it.
void DrawText(Graphics& graphics, float x, float y, float& charWidth, float charHeight,
              PaletteIndex colour, std::string_view text, std::string_view mode);

// One character's glyph in the cell whose left edge is cellX. Applies the
// width rule first (even to a character without a glyph); a text that is not
// exactly one character with a glyph then draws nothing. The colour is
// rounded to the nearest integer for each stroke.
void DrawGlyph(Graphics& graphics, float cellX, float y, float& charWidth, float charHeight,
               PaletteIndex colour, std::string_view character);

// A width strictly between -4 and 4 becomes 4 when positive and -4 otherwise
// (0 included); any other width, NaN among them, is kept.
void ApplyWidthRule(float& charWidth);

// The positions of a cell's grid columns (indexed by GridColumn) and rows 0 to
// 8, each rounded once to single precision.
struct ReferenceGrid {
  std::array<float, kGridColumns> columns{};
  std::array<float, kGridRows> rows{};

  [[nodiscard]] float column(GridColumn c) const { return columns[static_cast<std::size_t>(c)]; }
};

[[nodiscard]] ReferenceGrid ComputeReferenceGrid(float cellX, float y, float charWidth,
                                                 float charHeight);

}  // namespace ebsim
