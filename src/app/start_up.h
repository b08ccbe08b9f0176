#pragma once

#include "core/simulation/simulator.h"

namespace ebsim {

// The configuration file, read from the working directory at every start.
inline constexpr const char* kConfigFileName = "Config.ecl";

// Reads Config.ecl (the texts file name and the help file name) and the nine
// captions of the texts file into sim. Raises ProgramError 53, 76 or 62.
void ReadStartupFiles(Simulator& sim);

// The start-up loop: read the files, run the simulator, and after the help
// read the files again and start over, until the exit key.
void StartUp(Simulator& sim);

}  // namespace ebsim
