/*
 * Carries out what a click on the panel's buttons asks for: typing a number for the model,
 * choosing the run colour or emptying the plots. The entry actions share one path: the button is
 * drawn pressed, text is edited in a cleared box, its number is stored in sim.params through the
 * member pointers of the control's entry, and the button is raised again. Entries and clearing end
 * with FinishPass, while a colour choice runs the orbit sweep instead.
 */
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

constexpr float kClearToneHz = 1000;
constexpr float kClearToneTicks = 0.8f;

// Clears the field's box to the background colour and edits in it; on the
// observations screen the field shows there too, with the value it replaces.
std::string EditInClearedBox(Simulator& sim, const FieldBox& box, std::string_view label,
                             float value) {
  sim.graphics.FillBox(box.x, box.y, box.x + box.width, box.y + box.height, kFieldBackColour);
  if (sim.observationsScreen.shown != Screen::kObservations)
    return EditField(sim.graphics, sim.platform(), box, kFieldVisibleChars, kFieldInkColour,
                     kFieldBackColour);
  const std::string name(label);
  std::string typed = EditField(
      sim.graphics, sim.platform(), box, kFieldVisibleChars, kFieldInkColour, kFieldBackColour,
      [&](const std::string& text) { ShowScreenEntry(sim, name, value, text); });
  // Closes what the ShowScreenEntry calls of the callback showed; the early return above never
  // showed an entry there, so it needs no such end.
  EndScreenEntry(sim);
  return typed;
}

// The one control of an action that has one.
[[nodiscard]] const PanelControl& OnlyControlOf(ActionKind action) {
  return *ControlsOf<1>(action).front();
}

void DrawPressed(Simulator& sim, const PanelControl& button) {
  DrawButtonDown(sim.graphics, button.x, button.y, button.width, button.height,
                 CaptionText(sim.texts, button.pressed), button.pressedColour);
}

void DrawRaisedAgain(Simulator& sim, const PanelControl& button) {
  DrawButtonUp(sim.graphics, button.x, button.y, button.width, button.height,
               CaptionText(sim.texts, button.raised), button.captionColour);
}

}  // namespace

void EnterParameter(Simulator& sim, const PanelControl& button) {
  Graphics& graphics = sim.graphics;
  const ControlEntry& entry = button.entry;
  DrawPressed(sim, button);
  const std::string typed =
      EditInClearedBox(sim, entry.field, button.raised.text, sim.params.*entry.value);
  // The display text keeps the characters as typed behind a blank, so "2.50" is stored as " 2.50"
  // whatever number it is read as. A null displayText marks a parameter without such a text.
  if (entry.displayText != nullptr) sim.params.*entry.displayText = " " + typed;
  sim.params.*entry.value = EnteredNumber(typed);
  DrawRaisedAgain(sim, button);
  // The old legend is painted over first, or a shorter new text would leave the end of the old one
  // standing. Both stores come earlier because DrawLegend reads sim.params.
  graphics.FillBox(kLegendBox.left, kLegendBox.top, kLegendBox.right, kLegendBox.bottom,
                   PaletteIndex::kBlack);
  DrawLegend(graphics, sim.params);
  FinishPass(sim);
}

void EnterAngle(Simulator& sim, const PanelControl& button) {
  const ControlEntry& entry = button.entry;
  DrawPressed(sim, button);
  const std::string typed =
      EditInClearedBox(sim, entry.field, button.raised.text, sim.params.*entry.value);
  sim.params.*entry.value = EnteredNumber(typed);
  DrawRaisedAgain(sim, button);
  FinishPass(sim);
}

void EnterEccentricity(Simulator& sim) {
  const PanelControl& button = OnlyControlOf(ActionKind::kEccentricity);
  const ControlEntry& entry = button.entry;
  SystemParams& params = sim.params;
  const float before = params.*entry.value;
  // 2 lies outside [0, 1), so the loop asks at least once. The negated condition also rejects a
  // NaN: after 1.2 the field opens again, after 0.3 the loop ends. The value from before the first
  // try is what each try passes on as the one being replaced.
  params.*entry.value = 2;
  while (!(params.*entry.value >= 0 && params.*entry.value < 1)) {
    DrawPressed(sim, button);
    params.*entry.value =
        EnteredNumber(EditInClearedBox(sim, entry.field, button.raised.text, before));
    DrawRaisedAgain(sim, button);
  }
  FinishPass(sim);
}

void ChooseColour(Simulator& sim, const PanelControl& button) {
  DrawPaletteRows(sim.graphics);
  DrawPressed(sim, button);
  sim.params.colour = StoredColour(button.choice.colour);
  sim.run.StartLineAfresh();
  RunViews views(sim);
  // The drawing is built on the views, so they are declared first and destroyed last.
  ObservationsRunDrawing drawing(sim, views);
  SweepOrbit(sim, drawing);
  drawing.RunEnded();
}

void ClearPlots(Simulator& sim) {
  Graphics& graphics = sim.graphics;
  const PanelControl& button = OnlyControlOf(ActionKind::kClear);
  DrawPressed(sim, button);
  PlayTone(sim.platform(), kClearToneHz, kClearToneTicks);
  DrawRaisedAgain(sim, button);
  ClearSmallViews(graphics);
  DrawPlotFrameIfDrawable(graphics, ClearedSeparationFrame(sim.params));
  DrawPlotFrameIfDrawable(graphics, LightCurveFrame(sim.params));
  ClearObservationsRuns(sim);
  FinishPass(sim);
}

}  // namespace ebsim
