#pragma once

// What the tests of several folders start the program with: the data folder
// that ships with it, the test data kept with the tests, and the nine short
// captions of the tests' own data folders.

#include <string>

namespace ebsim {

// The data folder that ships with the program.
[[nodiscard]] inline std::string ShippedDataFolder() {
  return std::string(EBSIM_SOURCE_DIR) + "/data";
}

// A file of the tests' data folder, tests/data/ (the TESS light curves under
// observations/).
[[nodiscard]] inline std::string TestDataPath(const std::string& relative) {
  return std::string(EBSIM_TEST_DATA_DIR) + "/" + relative;
}

// The nine captions of the tests' data folders, one a line: sessions with
// them do not change when the shipped captions are reworded.
inline constexpr const char* kFixtureCaptions =
    "PERIOD\n"
    "LIGHT\n"
    "SEPARATION\n"
    "EXIT\n"
    "CLEAR\n"
    "BINARY STAR\n"
    "FOR THE CLASS\n"
    "TIME\n"
    "INFO\n";

}  // namespace ebsim
