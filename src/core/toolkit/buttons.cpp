#include "core/toolkit/buttons.h"

#include <algorithm>
#include <cstddef>

#include "core/raster/graphics.h"
#include "core/text/stroke_font.h"

namespace ebsim {
namespace {

using Real = long double;

constexpr PaletteIndex kFaceColour = PaletteIndex::kLightGrey;
constexpr PaletteIndex kLightEdge = PaletteIndex::kWhite;
constexpr PaletteIndex kDarkEdge = PaletteIndex::kBlack;
constexpr double kCaptionHeightShare = 0.7;  // a decimal constant enters at double precision

// The caption: n cells (an empty label counts as one) with one empty cell's
// width on either side fill the box; the cells' height leaves equal margins
// above and below. A pressed caption sits one pixel right and one down.
void DrawCaption(Graphics& graphics, float x, float y, float width, float height,
                 std::string_view label, PaletteIndex labelColour, float shift) {
  const std::size_t n = std::max<std::size_t>(1, label.size());
  float charWidth = static_cast<float>(static_cast<Real>(width) / (2 + static_cast<Real>(n)));
  const float charHeight = static_cast<float>(static_cast<Real>(kCaptionHeightShare) * height);
  const float captionX = static_cast<float>(static_cast<Real>(x) + charWidth + shift);
  const float captionY = static_cast<float>(static_cast<Real>(y) +
                                            (static_cast<Real>(height) - charHeight) / 2 + shift);
  DrawText(graphics, captionX, captionY, charWidth, charHeight, labelColour, label, "DD");
}

// The box, its bevel and the caption. The white edges are drawn first and the
// black ones over them, so of the four corners only the one where the two
// white edges meet stays white: top-left when raised, bottom-right when pressed.
void DrawButton(Graphics& graphics, float x, float y, float width, float height,
                std::string_view label, PaletteIndex labelColour, bool pressed) {
  const float right = x + width;
  const float bottom = y + height;
  const auto topLeftEdges = [&](PaletteIndex colour) {
    graphics.DrawLine(x, y, x, bottom, colour);  // left
    graphics.DrawLine(x, y, right, y, colour);   // top
  };
  const auto bottomRightEdges = [&](PaletteIndex colour) {
    graphics.DrawLine(right, y, right, bottom, colour);   // right
    graphics.DrawLine(x, bottom, right, bottom, colour);  // bottom
  };
  graphics.FillBox(x, y, right, bottom, kFaceColour);
  if (pressed) {
    bottomRightEdges(kLightEdge);
    topLeftEdges(kDarkEdge);
  } else {
    topLeftEdges(kLightEdge);
    bottomRightEdges(kDarkEdge);
  }
  DrawCaption(graphics, x, y, width, height, label, labelColour, pressed ? 1.0f : 0.0f);
}

}  // namespace

void DrawButtonUp(Graphics& graphics, float x, float y, float width, float height,
                  std::string_view label, PaletteIndex labelColour) {
  DrawButton(graphics, x, y, width, height, label, labelColour, /*pressed=*/false);
}

void DrawButtonDown(Graphics& graphics, float x, float y, float width, float height,
                    std::string_view label, PaletteIndex labelColour) {
  DrawButton(graphics, x, y, width, height, label, labelColour, /*pressed=*/true);
}

}  // namespace ebsim
