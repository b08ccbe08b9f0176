#pragma once

#include <string>

namespace ebsim {

// The built program, linked (or else copied) once per test process into a
// bin/ folder of its own under the tests' output folder. Started from there it
// finds no data of its source tree, as an installed copy finds none where
// nothing is installed: for the endings of a missing Config.ecl.
[[nodiscard]] const std::string& ProgramOutsideBuildFolder();

}  // namespace ebsim
