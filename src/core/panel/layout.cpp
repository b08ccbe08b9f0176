#include "core/panel/layout.h"

#include <array>
#include <string>

#include "core/panel/palette.h"
#include "core/panel/plot_frames.h"
#include "core/panel/screen_regions.h"
#include "core/raster/graphics.h"
#include "core/text/stroke_font.h"
#include "core/toolkit/buttons.h"

namespace ebsim {

namespace {

// A raised button of the start picture. A caption index of 0 means the fixed
// label; 1 to 9 names the interface text T(k) instead.
struct LayoutButton {
  float x, y, width, height;
  std::string_view label;
  int captionIndex;
  float labelColour;
};

constexpr std::array<LayoutButton, 11> kPanelButtons = {{
    {522, 215, 45, 15, "R1", 0, 0},
    {570, 215, 45, 15, "L1", 0, 0},
    {522, 233, 45, 15, "R2", 0, 0},
    {570, 233, 45, 15, "L2", 0, 0},
    {522, 251, 45, 15, "-a-", 0, 0},
    {570, 251, 45, 15, "q", 0, 0},
    {522, 269, 45, 15, "t", 0, 0},
    {570, 269, 45, 15, "", 9, 15},
    {522, 287, 93, 10, "", 8, 15},
    {522, 300, 45, 15, "", 5, 0},
    {570, 300, 45, 15, "", 4, 0},
}};

// Drawn after the palette.
constexpr std::array<LayoutButton, 4> kAngleButtons = {{
    {522, 368, 35, 12, "w", 0, 1},
    {522, 384, 35, 12, "i", 0, 1},
    {522, 400, 35, 12, "o", 0, 1},
    {522, 416, 35, 12, "e", 0, 1},
}};

// A legend item shows either a fixed symbol or one of the display texts.
struct LegendItem {
  std::string_view symbol;
  const std::string SystemParams::*displayText;
  float x, y;
};

constexpr std::array<LegendItem, 8> kLegendItems = {{
    {"r1", nullptr, 522, 445},
    {"", &SystemParams::r1Text, 535, 445},
    {"r2", nullptr, 522, 459},
    {"", &SystemParams::r2Text, 535, 459},
    {"l1", nullptr, 570, 445},
    {"", &SystemParams::l1Text, 593, 445},
    {"l2", nullptr, 570, 459},
    {"", &SystemParams::l2Text, 593, 459},
}};

constexpr float kLegendCharWidth = 6;
constexpr float kLegendCharHeight = 10;
constexpr float kLegendColour = colour::kYellow;

void DrawRaised(Graphics& graphics, const UiTexts& texts, const LayoutButton& button) {
  const std::string_view label =
      button.captionIndex == 0 ? button.label : std::string_view(texts.T(button.captionIndex));
  DrawButtonUp(graphics, button.x, button.y, button.width, button.height, label,
               button.labelColour);
}

void DrawCreditsLine(Graphics& graphics, const UiTexts& texts) {
  std::string credits = texts.T(6);
  credits += kCreditAfterFirstLeadIn;
  credits += texts.T(7);
  credits += kCreditAfterSecondLeadIn;
  float charWidth = kLegendCharWidth;
  DrawText(graphics, 1, 0, charWidth, kLegendCharHeight, kLegendColour, credits, "DD");
}

}  // namespace

void DrawPaletteRows(Graphics& graphics) {
  const auto drawOne = [&graphics](const PaletteButton& b) {
    DrawButtonUp(graphics, b.x, b.y, kPaletteButtonWidth, kPaletteButtonHeight, b.label, 0);
    graphics.DrawLine(b.lineX1, b.lineY, b.lineX2, b.lineY, static_cast<int>(b.colour));
  };
  for (std::size_t row = 0; row < kPaletteRows; ++row) {
    drawOne(kPaletteButtons[row]);
    drawOne(kPaletteButtons[row + kPaletteRows]);
  }
}

void DrawLegend(Graphics& graphics, const SystemParams& params) {
  for (const LegendItem& item : kLegendItems) {
    const std::string_view text =
        item.displayText == nullptr ? item.symbol : std::string_view(params.*item.displayText);
    float charWidth = kLegendCharWidth;
    DrawText(graphics, item.x, item.y, charWidth, kLegendCharHeight, kLegendColour, text, "DD");
  }
}

void ClearSmallViews(Graphics& graphics) {
  for (const ScreenRect& view : {kSkyView, kEclipseView})
    graphics.SetViewport(view.left, view.top, view.right, view.bottom, 7, 15);
}

void DrawLayout(Simulator& sim) {
  Graphics& graphics = sim.graphics;
  for (const LayoutButton& button : kPanelButtons) DrawRaised(graphics, sim.texts, button);
  graphics.FillBox(kPaletteBlock.left, kPaletteBlock.top, kPaletteBlock.right, kPaletteBlock.bottom,
                   7);
  DrawPaletteRows(graphics);
  for (const LayoutButton& button : kAngleButtons) DrawRaised(graphics, sim.texts, button);
  DrawLegend(graphics, sim.params);
  DrawCreditsLine(graphics, sim.texts);
  DrawPlotFrameIfDrawable(graphics, LayoutSeparationFrame(sim.params));
  DrawPlotFrameIfDrawable(graphics, LightCurveFrame(sim.params));
  ClearSmallViews(graphics);
}

}  // namespace ebsim
