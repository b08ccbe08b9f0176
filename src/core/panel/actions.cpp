#include "core/panel/actions.h"

#include "core/numbers/number_text.h"
#include "core/panel/command_loop.h"
#include "core/panel/layout.h"
#include "core/panel/observations_screen.h"
#include "core/panel/plot_frames.h"
#include "core/panel/run_views.h"
#include "core/panel/screen_regions.h"
#include "core/tone.h"
#include "core/toolkit/buttons.h"

namespace ebsim {

namespace {

constexpr float kAngleButtonX = 522;
constexpr float kAngleFieldX = 560;
constexpr float kAngleWidth = 35;
constexpr float kAngleHeight = 12;
constexpr float kEccentricityY = 416;

constexpr float kClearX = 522, kClearY = 300, kClearWidth = 45, kClearHeight = 15;
constexpr float kClearToneHz = 1000;
constexpr float kClearToneTicks = 0.8f;

// Clears the field's box to the background colour and edits in it; on the
// observations screen the field shows there too, with the value it replaces.
std::string EditInClearedBox(Simulator& sim, const FieldBox& box, std::string_view label,
                             float value) {
  sim.graphics.FillBox(box.x, box.y, box.x + box.width, box.y + box.height,
                       static_cast<int>(kFieldBackColour));
  if (sim.observationsScreen.shown != Screen::kObservations)
    return EditField(sim.graphics, sim.platform(), box, kFieldVisibleChars, kFieldInkColour,
                     kFieldBackColour);
  const std::string name(label);
  std::string typed = EditField(
      sim.graphics, sim.platform(), box, kFieldVisibleChars, kFieldInkColour, kFieldBackColour,
      [&](const std::string& text) { ShowScreenEntry(sim, name, value, text); });
  EndScreenEntry(sim);
  return typed;
}

[[nodiscard]] FieldBox AngleField(float y) { return {kAngleFieldX, y, kAngleWidth, kAngleHeight}; }

}  // namespace

void EnterParameter(Simulator& sim, const ParameterButton& button) {
  Graphics& graphics = sim.graphics;
  DrawButtonDown(graphics, button.x, button.y, button.width, button.height, button.pressedLabel, 1);
  const std::string typed =
      EditInClearedBox(sim, button.field, button.raisedLabel, sim.params.*button.value);
  if (button.displayText != nullptr) sim.params.*button.displayText = " " + typed;
  sim.params.*button.value = EnteredNumber(typed);
  DrawButtonUp(graphics, button.x, button.y, button.width, button.height, button.raisedLabel, 0);
  graphics.FillBox(kLegendBox.left, kLegendBox.top, kLegendBox.right, kLegendBox.bottom, 0);
  DrawLegend(graphics, sim.params);
  FinishPass(sim);
}

void EnterAngle(Simulator& sim, const AngleButton& button) {
  Graphics& graphics = sim.graphics;
  DrawButtonDown(graphics, kAngleButtonX, button.y, kAngleWidth, kAngleHeight, button.label, 2);
  const std::string typed =
      EditInClearedBox(sim, AngleField(button.y), button.label, sim.params.*button.degrees);
  sim.params.*button.degrees = EnteredNumber(typed);
  DrawButtonUp(graphics, kAngleButtonX, button.y, kAngleWidth, kAngleHeight, button.label, 1);
  FinishPass(sim);
}

void EnterEccentricity(Simulator& sim) {
  Graphics& graphics = sim.graphics;
  SystemParams& params = sim.params;
  const float before = params.e;
  params.e = 2;
  while (!(params.e >= 0 && params.e < 1)) {
    DrawButtonDown(graphics, kAngleButtonX, kEccentricityY, kAngleWidth, kAngleHeight, "e", 2);
    params.e = EnteredNumber(EditInClearedBox(sim, AngleField(kEccentricityY), "e", before));
    DrawButtonUp(graphics, kAngleButtonX, kEccentricityY, kAngleWidth, kAngleHeight, "e", 1);
  }
  FinishPass(sim);
}

void ChooseColour(Simulator& sim, const PaletteButton& button) {
  DrawPaletteRows(sim.graphics);
  DrawButtonDown(sim.graphics, button.x, button.y, kPaletteButtonWidth, kPaletteButtonHeight,
                 button.label, 4);
  sim.params.colour = button.colour;
  sim.run.StartLineAfresh();
  RunViews views(sim);
  ObservationsRunDrawing drawing(sim, views);
  SweepOrbit(sim, drawing);
  drawing.RunEnded();
}

void ClearPlots(Simulator& sim) {
  Graphics& graphics = sim.graphics;
  DrawButtonDown(graphics, kClearX, kClearY, kClearWidth, kClearHeight, sim.texts.T(5), 1);
  PlayTone(sim.platform(), kClearToneHz, kClearToneTicks);
  DrawButtonUp(graphics, kClearX, kClearY, kClearWidth, kClearHeight, "cls", 0);
  ClearSmallViews(graphics);
  DrawPlotFrameIfDrawable(graphics, ClearedSeparationFrame(sim.params));
  DrawPlotFrameIfDrawable(graphics, LightCurveFrame(sim.params));
  ClearObservationsRuns(sim);
  FinishPass(sim);
}

}  // namespace ebsim
