#pragma once

#include <string>

#include "simulation/simulator.h"

namespace ebsim {

// Clears the screen, shows the help file page by page through the command
// shell, then waits for one key, which is not a command.
void ShowHelp(Simulator& sim, const std::string& helpFileName);

}  // namespace ebsim
