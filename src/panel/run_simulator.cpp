#include "panel/run_simulator.h"

#include "panel/command_loop.h"
#include "panel/layout.h"

namespace ebsim {

namespace {
constexpr int kScreenMode640x480x16 = 12;
}

SimulatorEnding RunSimulator(Simulator& sim) {
  sim.graphics.SetScreenMode(kScreenMode640x480x16);
  sim.graphics.ClearScreen();
  SetDefaults(sim.params);
  DrawLayout(sim);
  return CommandLoop(sim);
}

}  // namespace ebsim
