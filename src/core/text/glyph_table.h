#pragma once

#include <array>
#include <cstdint>

namespace ebsim {

// The five columns of a cell's reference grid; for cell widths above 4 they
// lie left to right in this order.
enum class GridColumn : std::uint8_t { L, P, M, Q, R };

inline constexpr int kGridColumns = 5;
inline constexpr int kGridRows = 9;  // row 0 is the top edge of the cell, row 8 the bottom

// A grid point, possibly moved off the grid by whole world units. The offsets
// are added to the column's and the row's position and do not scale with the
// cell (a negative dy lies above the row when y grows downwards).
struct GlyphPoint {
  GridColumn column = GridColumn::L;
  std::uint8_t row = 0;
  std::int8_t dx = 0;
  std::int8_t dy = 0;
};

enum class MarkKind : std::uint8_t { Stroke, Dot };

// The radius of a dot: always zero (it then comes out as the smallest ring),
// or the period's |h * (w/2 - 1) / 50|, which grows with the cell.
enum class DotRadius : std::uint8_t { Zero, Period };

// One stroke (a line from `from` to `to`, drawn in that direction) or one dot
// (a filled disc centred on `from`).
struct GlyphMark {
  MarkKind kind = MarkKind::Stroke;
  GlyphPoint from;
  GlyphPoint to;
  DotRadius radius = DotRadius::Zero;
};

inline constexpr int kMaxGlyphMarks = 15;  // the digit 8

// The strokes and dots of one glyph in drawing order.
struct Glyph {
  std::array<GlyphMark, kMaxGlyphMarks> marks{};
  int markCount = 0;
};

// The glyph of a code page 437 character, or nullptr for a character the
// font does not draw (the blank among them). Capital and small letters share
// a glyph, except E and e.
[[nodiscard]] const Glyph* FindGlyph(unsigned char code);

// How many distinct glyphs the font has, and how many characters map to one.
[[nodiscard]] int GlyphCount();
[[nodiscard]] int GlyphCharacterCount();

}  // namespace ebsim
