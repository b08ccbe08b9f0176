#pragma once

#include "core/simulation/simulator.h"

namespace ebsim {

enum class SimulatorEnding { kExit, kRestart };

// Sets up the screen and the defaults, draws the layout and runs the command
// loop until the exit key (kExit) or the help (kRestart).
[[nodiscard]] SimulatorEnding RunSimulator(Simulator& sim);

}  // namespace ebsim
