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
  ClearObservationsRuns(sim);
  return CommandLoop(sim);
}

}  // namespace ebsim
