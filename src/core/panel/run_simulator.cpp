#include "core/panel/run_simulator.h"

#include "core/panel/command_loop.h"
#include "core/panel/layout.h"
#include "core/panel/observations_screen.h"

namespace ebsim {

SimulatorEnding RunSimulator(Simulator& sim) {
  sim.graphics.SetScreenMode(kScreenMode);
  sim.graphics.ClearScreen();
  SetDefaults(sim.params);
  DrawLayout(sim);
  // The screen shown before the help is shown again, its runs gone with the
  // runs' plots.
  ObservationsScreenState& screens = sim.observationsScreen;
  if (screens.afterHelp != Screen::kRuns) screens.shown = screens.afterHelp;
  screens.afterHelp = Screen::kRuns;
  ClearObservationsRuns(sim);
  return CommandLoop(sim);
}

}  // namespace ebsim
