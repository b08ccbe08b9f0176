#include "core/panel/layout.h"

#include <array>
#include <string>

#include "core/panel/panel_controls.h"
#include "core/panel/plot_frames.h"
#include "core/panel/screen_regions.h"
#include "core/raster/graphics.h"
#include "core/text/stroke_font.h"
#include "core/toolkit/buttons.h"

namespace ebsim {

namespace {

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
constexpr PaletteIndex kLegendColour = PaletteIndex::kYellow;

// The control raised with `caption`, and a palette button's sample line.
void DrawRaised(Graphics& graphics, const PanelControl& control, std::string_view caption) {
  DrawButtonUp(graphics, control.x, control.y, control.width, control.height, caption,
               control.captionColour);
  if (control.action != ActionKind::kColour) return;
  const ColourChoice& choice = control.choice;
  graphics.DrawLine(choice.lineX1, choice.lineY, choice.lineX2, choice.lineY, choice.colour);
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
  // The palette's captions are fixed texts.
  for (const PanelControl* control : kPaletteControls)
    DrawRaised(graphics, *control, control->caption.text);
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
    graphics.SetViewport(view.left, view.top, view.right, view.bottom, PaletteIndex::kLightGrey,
                         PaletteIndex::kWhite);
}

void DrawLayout(Simulator& sim) {
  Graphics& graphics = sim.graphics;
  // The grey block lies behind the palette and beside no other control.
  graphics.FillBox(kPaletteBlock.left, kPaletteBlock.top, kPaletteBlock.right, kPaletteBlock.bottom,
                   PaletteIndex::kLightGrey);
  for (const PanelControl& control : kPanelControls)
    DrawRaised(graphics, control, CaptionText(sim.texts, control.caption));
  DrawLegend(graphics, sim.params);
  DrawCreditsLine(graphics, sim.texts);
  DrawPlotFrameIfDrawable(graphics, LayoutSeparationFrame(sim.params));
  DrawPlotFrameIfDrawable(graphics, LightCurveFrame(sim.params));
  ClearSmallViews(graphics);
}

}  // namespace ebsim
