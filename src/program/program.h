#pragma once

namespace ebsim {

// The whole program: parses the command line, picks a platform, runs the
// start-up loop and maps every ending to an exit status (0 normal end,
// 2 usage error, N for ProgramError N). Nothing below it prints.
[[nodiscard]] int ProgramMain(int argc, char** argv);

}  // namespace ebsim
