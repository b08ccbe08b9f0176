#include "core/text/stroke_font.h"

#include <cmath>
#include <cstddef>

#include "core/numbers/checked_convert.h"

namespace ebsim {
namespace {

using Real = long double;  // intermediate results; every stored value is a float

struct WorldPoint {
  float x;
  float y;
};

// Off-grid offsets are world units added after the grid is computed.
WorldPoint Locate(const ReferenceGrid& grid, const GlyphPoint& point) {
  const Real x = static_cast<Real>(grid.column(point.column)) + point.dx;
  const Real y = static_cast<Real>(grid.rows[point.row]) + point.dy;
  return {static_cast<float>(x), static_cast<float>(y)};
}

// The period's dot grows with the cell: |h * (w/2 - 1) / 50|, the distance
// from column L to column M scaled by the height.
float DotRadiusFor(DotRadius radius, float charWidth, float charHeight) {
  if (radius == DotRadius::Zero) return 0.0f;
  const Real r = static_cast<Real>(charHeight) * (static_cast<Real>(charWidth) / 2 - 1) / 50;
  return static_cast<float>(std::fabs(r));
}

void DrawMark(Graphics& graphics, const ReferenceGrid& grid, const GlyphMark& mark, float charWidth,
              float charHeight, PaletteIndex colour) {
  const WorldPoint from = Locate(grid, mark.from);
  if (mark.kind == MarkKind::Stroke) {
    const WorldPoint to = Locate(grid, mark.to);
    graphics.DrawLine(from.x, from.y, to.x, to.y, colour);
    return;
  }
  graphics.DrawCircle(from.x, from.y, DotRadiusFor(mark.radius, charWidth, charHeight), colour);
  graphics.FloodFill(from.x, from.y, colour, colour);
}

}  // namespace

void ApplyWidthRule(float& charWidth) {
  if (charWidth > -4 && charWidth < 4) charWidth = charWidth > 0 ? 4.0f : -4.0f;
}

ReferenceGrid ComputeReferenceGrid(float cellX, float y, float charWidth, float charHeight) {
  const Real x0 = cellX;
  const Real w = charWidth;
  ReferenceGrid grid;
  grid.columns = {
      static_cast<float>(x0 + 1),              // L
      static_cast<float>(x0 + 1 + w / 4),      // P
      static_cast<float>(x0 + w / 2),          // M
      static_cast<float>(x0 - 1 + 3 * w / 4),  // Q
      static_cast<float>(x0 + w - 1),          // R
  };
  for (std::size_t row = 0; row < grid.rows.size(); ++row) {
    grid.rows[row] =
        static_cast<float>(static_cast<Real>(y) + static_cast<Real>(row) * charHeight / 8);
  }
  return grid;
}

void DrawGlyph(Graphics& graphics, float cellX, float y, float& charWidth, float charHeight,
               PaletteIndex colour, std::string_view character) {
  ApplyWidthRule(charWidth);
  const ReferenceGrid grid = ComputeReferenceGrid(cellX, y, charWidth, charHeight);
  if (character.size() != 1) return;
  const Glyph* glyph = FindGlyph(static_cast<unsigned char>(character[0]));
  if (glyph == nullptr) return;
  for (int i = 0; i < glyph->markCount; ++i) {
    DrawMark(graphics, grid, glyph->marks[static_cast<std::size_t>(i)], charWidth, charHeight,
             colour);
  }
}

void DrawText(Graphics& graphics, float x, float y, float& charWidth, float charHeight,
              PaletteIndex colour, std::string_view text, std::string_view mode) {
  if (mode != "DD") return;
  const std::size_t n = text.size();
  float pos = x - charWidth;
  for (std::size_t k = 0; k < n; ++k) {
    // The width is read anew for every character: the width rule applied while
    // drawing character k moves characters k + 1 onwards.
    pos = pos + charWidth;
    DrawGlyph(graphics, pos, y, charWidth, charHeight, colour, text.substr(k, 1));
  }
}

}  // namespace ebsim
