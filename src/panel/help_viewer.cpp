#include "panel/help_viewer.h"

namespace ebsim {

// Placeholder until the shell console is in: the help key only waits for a key.
void ShowHelp(Simulator& sim, const std::string& /*helpFileName*/) {
  sim.graphics.ClearScreen();
  (void)sim.platform().ReadKey();
}

}  // namespace ebsim
