/*
 * Draws text, boxes, dots and lines in screen pixels and turns numbers into text and data values
 * into pixels. A plot is built by drawing its box, mapping each value through MapToRect, then
 * passing the resulting pixels to DrawDot or DrawSegment. The viewport and world window of the
 * Graphics object are shared state, so each helper that draws through them sets what it needs
 * first.
 */
#include "core/panel/screen_drawing.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/numbers/float_text.h"
#include "core/text/stroke_font.h"

namespace ebsim::screen_drawing {

// Dropped signs leave no gap, so the result can be shorter than the input: "(O-C); d" becomes
// "O-C, D".
std::string Capitals(std::string_view text) {
  std::string upper;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ';') c = ',';
    if (c == '\'' || c == '"' || c == '(' || c == ')') continue;
    upper.push_back(c);
  }
  return upper;
}

void Write(Graphics& graphics, float x, float y, float width, float height, PaletteIndex colour,
           std::string_view text) {
  graphics.ResetViewport();
  graphics.SetWorldWindow(0, 0, kScreenWidth - 1, kScreenHeight - 1, YAxis::kDown);
  float cellWidth = width;
  DrawText(graphics, x, y, cellWidth, height, colour, Capitals(text), "DD");
  graphics.ResetWorldWindow();
}

std::string Fixed(double value, int decimals) {
  // NaN is the one value unequal to itself.
  if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
  char text[64];
  // Text beyond 63 characters is cut to fit the buffer.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Float(float value) { return ShortestFloatText(value); }

void BlankScreen(Graphics& graphics) {
  if (!graphics.screenOpen()) graphics.SetScreenMode(kScreenMode);
  graphics.ResetViewport();
  graphics.ResetWorldWindow();
  graphics.pixels().fill(static_cast<std::uint8_t>(kBackground));
}

void FillRect(Graphics& graphics, const ScreenRect& r, PaletteIndex colour) {
  graphics.ResetViewport();
  graphics.ResetWorldWindow();
  graphics.FillBox(static_cast<float>(r.left), static_cast<float>(r.top),
                   static_cast<float>(r.right), static_cast<float>(r.bottom), colour);
}

void DrawPanelBox(Graphics& graphics, const ScreenRect& r) {
  graphics.SetViewport(r.left, r.top, r.right, r.bottom, kPlotBackground, kFrameColour);
  graphics.ResetViewport();
}

bool MapToRect(const ScreenRect& rect, double xFrom, double xTo, double yFrom, double yTo, double x,
               double y, Pixel& pixel) {
  // Width less one is the number of steps between the edge pixels, so xFrom lands on left and xTo
  // on right: with left 40 and right 124, the midpoint gives 40 + 0.5 * 84 = 82.
  const double px = static_cast<double>(rect.left) +
                    (x - xFrom) / (xTo - xFrom) * static_cast<double>(Width(rect) - 1);
  const double py = static_cast<double>(rect.bottom) -
                    (y - yFrom) / (yTo - yFrom) * static_cast<double>(Height(rect) - 1);
  constexpr double kFar = 4 * kScreenWidth;
  // The negated comparisons also reject NaN, as from an empty range (0/0), before the casts to
  // int, which are undefined for such values; pixel then stays unchanged.
  if (!(std::fabs(px) < kFar) || !(std::fabs(py) < kFar)) return false;
  pixel = {static_cast<int>(std::floor(px + 0.5)), static_cast<int>(std::floor(py + 0.5))};
  return true;
}

void DrawDot(Framebuffer& pixels, const ScreenRect& r, const Pixel& p, PaletteIndex colour) {
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const int x = p.x + dx, y = p.y + dy;
      if (x < r.left || x > r.right || y < r.top || y > r.bottom) continue;
      // Writes past the viewport straight into the framebuffer, so r must lie on the screen.
      pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(colour);
    }
}

void DrawSegment(Graphics& graphics, const ScreenRect& r, const Pixel& a, const Pixel& b,
                 PaletteIndex colour) {
  // Coordinates now count from the rectangle's corner, hence the subtractions below; this viewport
  // stays set on return.
  graphics.SetViewport(r.left, r.top, r.right, r.bottom);
  graphics.ResetWorldWindow();
  graphics.DrawLine(static_cast<float>(a.x - r.left), static_cast<float>(a.y - r.top),
                    static_cast<float>(b.x - r.left), static_cast<float>(b.y - r.top), colour);
}

}  // namespace ebsim::screen_drawing
