#pragma once

// What the tests of several folders start the program with: the data folder
// that ships with it, the test data kept with the tests, the nine short
// captions of the tests' own data folders, and the documents whose commands
// and tables the tests check.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// The documents a reader is given, as paths from the source tree's root:
// README.md, CONTRIBUTING.md, CHANGELOG.md, then every .md under docs/ in the
// order of their names, so that a new page is checked without a word here.
[[nodiscard]] inline std::vector<std::string> ProjectDocuments() {
  std::vector<std::string> documents = {"README.md", "CONTRIBUTING.md", "CHANGELOG.md"};
  std::vector<std::string> pages;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(EBSIM_SOURCE_DIR) + "/docs")) {
    if (entry.is_regular_file() && entry.path().extension() == ".md")
      pages.push_back("docs/" + entry.path().filename().string());
  }
  std::sort(pages.begin(), pages.end());
  documents.insert(documents.end(), pages.begin(), pages.end());
  return documents;
}

}  // namespace ebsim
