#include "core/panel/command_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "core/assertion.h"
#include "core/panel/actions.h"
#include "core/panel/analysis_screen.h"
#include "core/panel/click_text.h"
#include "core/panel/help_viewer.h"
#include "core/panel/listen.h"
#include "core/panel/observations_fit.h"
#include "core/panel/observations_screen.h"

namespace ebsim {

namespace {

// The help is drawn on the runs' screen, which is shown for it whatever
// screen was; the restart after it shows the screen chosen again.
void Help(Simulator& sim) {
  ObservationsScreenState& screens = sim.observationsScreen;
  screens.afterHelp = screens.shown;
  screens.shown = Screen::kRuns;
  sim.platform().ShowScreen(sim.graphics.pixels());
  ShowHelp(sim, sim.helpFileName);
}

// A key of the screens of their own and the screens it acts on; on any
// other it is no key of theirs.
struct ScreenKey {
  std::string_view key;
  bool onRuns, onObservations, onAnalysis;
  void (*action)(Simulator&);
};

// Tested before the panel's keys, whose texts they never share.
constexpr std::array<ScreenKey, 8> kScreenKeys = {{
    {kScreenKey, true, true, true, ToggleScreen},
    {kEpochKey, false, true, false, EnterEpoch},
    {kFitKey, true, true, true, FitObservations},
    {kPeriodSearchKey, true, true, true, SearchObservationsPeriod},
    {kMinimaKey, true, true, true, TimeObservationsMinima},
    {kTakePeriodKey, false, false, true, TakeSearchedPeriod},
    {kFreeKey, false, true, false, EnterFreeParameters},
    {kListenKey, true, true, true, ListenToLightCurve},
}};

// The key of the control of a screen of its own the click hit, carried out.
template <std::size_t N>
bool ClickScreenControl(Simulator& sim, const std::array<ScreenControl, N>& controls,
                        SurfacePoint point) {
  const ScreenControl* control = ScreenControlAt(controls, point.x, point.y);
  return control != nullptr && DispatchScreenKey(sim, control->key);
}

}  // namespace

bool DispatchScreenKey(Simulator& sim, std::string_view key) {
  const Screen shown = sim.observationsScreen.shown;
  for (const ScreenKey& entry : kScreenKeys) {
    if (entry.key != key) continue;
    const bool acts = shown == Screen::kRuns           ? entry.onRuns
                      : shown == Screen::kObservations ? entry.onObservations
                                                       : entry.onAnalysis;
    if (!acts) return false;
    entry.action(sim);
    return true;
  }
  return false;
}

void FinishPass(Simulator& sim) {
  sim.run.StartLineAfresh();
  ApplyAngleRule(sim.params);
}

DispatchResult DispatchClick(Simulator& sim) {
  EBSIM_ASSERT(sim.click.pending == 0, "the caller takes the click off pending first");
  const PanelControl* control = HitTest(sim.click.x, sim.click.y);
  if (control == nullptr) return DispatchResult::kFinishPass;
  switch (control->action) {
    case ActionKind::kNone:
      break;
    case ActionKind::kParameter:
      EnterParameter(sim, *control);
      break;
    case ActionKind::kAngle:
      EnterAngle(sim, *control);
      break;
    case ActionKind::kEccentricity:
      EnterEccentricity(sim);
      break;
    case ActionKind::kClear:
      ClearPlots(sim);
      break;
    case ActionKind::kColour:
      ChooseColour(sim, *control);
      return DispatchResult::kRunEnded;
    case ActionKind::kExit:
      return DispatchResult::kExit;
    case ActionKind::kHelp:
      return DispatchResult::kHelp;
  }
  return DispatchResult::kFinishPass;
}

namespace {

// A click given as text, carried out on the screen shown: the runs' buttons
// are not on the screens of their own, whose clicks are theirs.
void TakeClick(Simulator& sim, SurfacePoint point) {
  switch (sim.observationsScreen.shown) {
    case Screen::kObservations:
      if (!ToggleFreeParameterAt(sim, point.x, point.y))
        static_cast<void>(ClickScreenControl(sim, observations_layout::kControls, point));
      return;
    case Screen::kAnalysis:
      if (!ClickScreenControl(sim, analysis_layout::kControls, point))
        static_cast<void>(AnalysisScreenClick(sim, point.x, point.y));
      return;
    case Screen::kRuns:
      if (!ShowsObservationsOnClick(sim, point.x, point.y)) sim.click = {point.x, point.y, 1};
      return;
  }
}

// What a key does: a key of the screen shown, a key of the panel (which
// stands for a click on its control, but the help's, which acts at once), or
// a click given as text. True when the key is the help's.
[[nodiscard]] bool TakeKey(Simulator& sim, const std::string& key) {
  if (DispatchScreenKey(sim, key)) return false;
  if (const PanelControl* control = FindKey(key)) {
    if (control->action == ActionKind::kHelp) return true;
    sim.click = KeyClick(*control);
  } else if (const auto point = ClickFromText(key)) {
    TakeClick(sim, *point);
  }
  return false;
}

}  // namespace

// One branch per key of the panel, read against the key table.
SimulatorEnding CommandLoop(Simulator& sim) {
  for (;;) {
    sim.graphics.ResetViewport();
    sim.graphics.ResetWorldWindow();
    const std::string key = sim.platform().PollKey();
    if (!key.empty() && TakeKey(sim, key)) {
      Help(sim);
      return SimulatorEnding::kRestart;
    }
    if (sim.click.pending == 1) {
      sim.click.pending = 0;
      const DispatchResult result = DispatchClick(sim);
      if (result == DispatchResult::kExit) return SimulatorEnding::kExit;
      if (result == DispatchResult::kHelp) {
        Help(sim);
        return SimulatorEnding::kRestart;
      }
      if (result == DispatchResult::kRunEnded) continue;
    }
    FinishPass(sim);
    if (key.empty()) sim.platform().Idle();
  }
}

}  // namespace ebsim
