#include "panel/run_simulator.h"

namespace ebsim {

// Placeholder until the layout and the command loop are in.
SimulatorEnding RunSimulator(Simulator& /*sim*/) { return SimulatorEnding::kExit; }

}  // namespace ebsim
