#include "panel/run_simulator.h"

#include "panel/command_loop.h"
#include "panel/layout.h"

namespace ebsim {

SimulatorEnding RunSimulator(Simulator& sim) {
  sim.graphics.SetScreenMode(kScreenMode);
  sim.graphics.ClearScreen();
  SetDefaults(sim.params);
  DrawLayout(sim);
  return CommandLoop(sim);
}

}  // namespace ebsim
