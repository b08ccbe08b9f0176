#include "core/panel/command_loop.h"

#include <string>

#include "core/assertion.h"
#include "core/panel/actions.h"
#include "core/panel/analysis_screen.h"
#include "core/panel/click_text.h"
#include "core/panel/help_viewer.h"
#include "core/panel/observations_fit.h"
#include "core/panel/observations_screen.h"
#include "core/panel/palette.h"

namespace ebsim {

namespace {

template <typename Table>
[[nodiscard]] const auto& Row(const Table& table, int index) {
  return table.at(static_cast<std::size_t>(index));
}

// The help is drawn on the runs' screen, which is shown for it whatever
// screen was; the restart after it shows the screen chosen again.
void Help(Simulator& sim) {
  ObservationsScreenState& screens = sim.observationsScreen;
  screens.afterHelp = screens.shown;
  screens.shown = Screen::kRuns;
  sim.platform().ShowScreen(sim.graphics.pixels());
  ShowHelp(sim, sim.helpFileName);
}

}  // namespace

const KeyBinding* FindKey(std::string_view keyText) {
  for (const KeyBinding& binding : kKeyTable) {
    if (binding.key == keyText) return &binding;
  }
  return nullptr;
}

int ClickColumn(std::int16_t x) {
  if (x > 520 && x < 567) return 1;
  if (x > 570 && x < 615) return 2;
  return 0;
}

const ClickRegion* HitTest(std::int16_t x, std::int16_t y) {
  const int column = ClickColumn(x);
  if (column == 0) return nullptr;
  for (const ClickRegion& region : kClickRegions) {
    if (region.column == column && y >= region.yFrom && y <= region.yTo) return &region;
  }
  return nullptr;
}

void FinishPass(Simulator& sim) {
  sim.run.StartLineAfresh();
  ApplyAngleRule(sim.params);
}

DispatchResult DispatchClick(Simulator& sim) {
  EBSIM_ASSERT(sim.click.pending == 0, "the caller takes the click off pending first");
  const ClickRegion* region = HitTest(sim.click.x, sim.click.y);
  if (region == nullptr) return DispatchResult::kFinishPass;
  switch (region->kind) {
    case ActionKind::kParameter:
      EnterParameter(sim, Row(kParameterButtons, region->index));
      break;
    case ActionKind::kAngle:
      EnterAngle(sim, Row(kAngleButtons, region->index));
      break;
    case ActionKind::kEccentricity:
      EnterEccentricity(sim);
      break;
    case ActionKind::kClear:
      ClearPlots(sim);
      break;
    case ActionKind::kColour:
      ChooseColour(sim, Row(kPaletteButtons, region->index));
      return DispatchResult::kRunEnded;
    case ActionKind::kExit:
      return DispatchResult::kExit;
    case ActionKind::kHelp:
      return DispatchResult::kHelp;
  }
  return DispatchResult::kFinishPass;
}

// One branch per key of the panel, read against the key table.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
SimulatorEnding CommandLoop(Simulator& sim) {
  for (;;) {
    sim.graphics.ResetViewport();
    sim.graphics.ResetWorldWindow();
    const std::string key = sim.platform().PollKey();
    const bool observationsShown = sim.observationsScreen.shown == Screen::kObservations;
    const bool analysisShown = sim.observationsScreen.shown == Screen::kAnalysis;
    if (!key.empty()) {
      if (key == kScreenKey) {
        ToggleScreen(sim);
      } else if (key == kEpochKey && observationsShown) {
        EnterEpoch(sim);
      } else if (key == kFitKey) {
        FitObservations(sim);
      } else if (key == kPeriodSearchKey) {
        SearchObservationsPeriod(sim);
      } else if (key == kMinimaKey) {
        TimeObservationsMinima(sim);
      } else if (key == kTakePeriodKey && analysisShown) {
        TakeSearchedPeriod(sim);
      } else if (key == kFreeKey && observationsShown) {
        EnterFreeParameters(sim);
      } else if (const KeyBinding* binding = FindKey(key)) {
        if (binding->help) {
          Help(sim);
          return SimulatorEnding::kRestart;
        }
        sim.click = {binding->x, binding->y, 1};
      } else if (const auto point = ClickFromText(key)) {
        // The runs' buttons are not on the observations screen: a click
        // there is its own.
        if (observationsShown) {
          if (!ToggleFreeParameterAt(sim, point->x, point->y))
            static_cast<void>(ObservationsScreenClick(sim, point->x, point->y));
        } else if (analysisShown) {
          static_cast<void>(AnalysisScreenClick(sim, point->x, point->y));
        } else if (!ShowsObservationsOnClick(sim, point->x, point->y))
          sim.click = {point->x, point->y, 1};
      }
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
