#include "toolkit/buttons.h"

#include <algorithm>
#include <cstddef>

#include "text/stroke_font.h"

namespace ebsim {
namespace {

using Real = long double;

constexpr int kFaceColour = 7;
constexpr int kLightEdge = 15;
constexpr int kDarkEdge = 0;
constexpr double kCaptionHeightShare = 0.7;  // a decimal constant enters at double precision

// The caption: n cells (an empty label counts as one) with one empty cell's
// width on either side fill the box; the cells' height leaves equal margins
// above and below. A pressed caption sits one pixel right and one down.
void DrawCaption(Graphics& graphics, float x, float y, float width, float height,
                 std::string_view label, float labelColour, float shift) {
  const std::size_t n = std::max<std::size_t>(1, label.size());
  float charWidth = static_cast<float>(static_cast<Real>(width) / (2 + static_cast<Real>(n)));
  const float charHeight = static_cast<float>(static_cast<Real>(kCaptionHeightShare) * height);
  const float captionX = static_cast<float>(static_cast<Real>(x) + charWidth + shift);
  const float captionY = static_cast<float>(static_cast<Real>(y) +
                                            (static_cast<Real>(height) - charHeight) / 2 + shift);
  DrawText(graphics, captionX, captionY, charWidth, charHeight, labelColour, label, "DD");
}

}  // namespace

// The black edges come last, so the top-left corner stays white and the other
// three turn black.
void DrawButtonUp(Graphics& graphics, float x, float y, float width, float height,
                  std::string_view label, float labelColour) {
  const float right = x + width;
  const float bottom = y + height;
  graphics.FillBox(x, y, right, bottom, kFaceColour);
  graphics.DrawLine(x, y, x, bottom, kLightEdge);          // left
  graphics.DrawLine(x, y, right, y, kLightEdge);           // top
  graphics.DrawLine(right, y, right, bottom, kDarkEdge);   // right
  graphics.DrawLine(x, bottom, right, bottom, kDarkEdge);  // bottom
  DrawCaption(graphics, x, y, width, height, label, labelColour, 0);
}

// Here the black edges come last too, so only the bottom-right corner is white.
void DrawButtonDown(Graphics& graphics, float x, float y, float width, float height,
                    std::string_view label, float labelColour) {
  const float right = x + width;
  const float bottom = y + height;
  graphics.FillBox(x, y, right, bottom, kFaceColour);
  graphics.DrawLine(right, y, right, bottom, kLightEdge);   // right
  graphics.DrawLine(x, bottom, right, bottom, kLightEdge);  // bottom
  graphics.DrawLine(x, y, x, bottom, kDarkEdge);            // left
  graphics.DrawLine(x, y, right, y, kDarkEdge);             // top
  DrawCaption(graphics, x, y, width, height, label, labelColour, 1);
}

}  // namespace ebsim
