#pragma once

#include "core/simulation/simulator.h"

namespace ebsim {

// The configuration file, read from the working directory at every start.
inline constexpr const char* kConfigFileName = "Config.ecl";
// The texts of the observations' screens and of the messages in a language's
// folder, "name = text" a line; a text it lacks, or a folder without it, is
// English (data/screens-en.txt lists every name).
inline constexpr const char* kScreenTextsFileName = "screens.txt";

// The screens' texts of the working directory's language: English where its
// screens.txt names none, or where there is no such file.
[[nodiscard]] ScreenTexts ReadScreenTexts();

// Reads Config.ecl (the texts file name and the help file name), the nine
// captions of the texts file and the screens' texts into sim. Raises
// ProgramError 53, 76 or 62.
void ReadStartupFiles(Simulator& sim);

// The start-up loop: read the files, run the simulator, and after the help
// read the files again and start over, until the exit key.
void StartUp(Simulator& sim);

}  // namespace ebsim
