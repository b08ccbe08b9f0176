#include "startup/start_up.h"

#include "panel/run_simulator.h"

namespace ebsim {

// Placeholder until the file reader is in.
void ReadStartupFiles(Simulator& /*sim*/) {}

void StartUp(Simulator& sim) {
  for (;;) {
    ReadStartupFiles(sim);
    if (RunSimulator(sim) == SimulatorEnding::kExit) return;
  }
}

}  // namespace ebsim
