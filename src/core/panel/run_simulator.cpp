#include "core/panel/run_simulator.h"

#include "core/panel/command_loop.h"
#include "core/panel/layout.h"

namespace ebsim {

SimulatorEnding RunSimulator(Simulator& sim) {
  sim.graphics.SetScreenMode(kScreenMode);
  sim.graphics.ClearScreen();
  SetDefaults(sim.params);
  DrawLayout(sim);
  return CommandLoop(sim);
}

}  // namespace ebsim
