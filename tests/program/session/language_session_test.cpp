// The program in each shipped language: the frames of French, Spanish,
// Italian and Dutch that a person has looked at, and every language's screens
// drawn in its own texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "program/session/session_checks.h"
#include "services/png_file.h"
#include "support/fixture_data.h"
#include "support/golden.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

// The codes of the folders of data/ that hold a Config.ecl.
[[nodiscard]] std::vector<std::string> LanguageCodes() {
  std::vector<std::string> codes;
  for (const auto& entry : std::filesystem::directory_iterator(ShippedDataFolder()))
    if (std::filesystem::is_regular_file(entry.path() / "Config.ecl"))
      codes.push_back(entry.path().filename().string());
  std::sort(codes.begin(), codes.end());
  return codes;
}

const std::vector<std::string> kCmDra = {"--preset", "cm-dra", "--observed"};

TEST(LanguageSession, ScreensOfEachLanguageMatchTheirGoldenFrames) {
  const ScratchFolder folder("language-golden");
  for (const std::string code : {"fr", "es", "it", "nl"}) {
    SCOPED_TRACE(code);
    std::vector<std::string> observations = {"--lang", code, "--screen", "observations"};
    observations.insert(observations.end(), kCmDra.begin(), kCmDra.end());
    ExpectMatchesGolden(ShownFrame({"--lang", code}, "", folder.Path(code + "-start.png")),
                        "session/" + code + "_start_screen");
    ExpectMatchesGolden(ShownFrame(observations, "3", folder.Path(code + "-observations.png")),
                        "session/" + code + "_observations_cm_dra");
  }
}

// Each language draws its own captions on the start screen and its own
// texts on the observations screen and the analysis screen; the runs' curves
// are the same in every language.
TEST(LanguageSession, EveryLanguageDrawsItsOwnTextsOnEveryScreen) {
  const ScratchFolder folder("language-screens");
  struct Shown {
    const char* name;
    std::vector<std::string> options;
    const char* keys;
  };
  const std::vector<Shown> screens = {
      {"start", {}, ""},
      {"observations", kCmDra, "3v"},
      {"analysis", kCmDra, "3vpm"},
      {"none", {}, "3v"},
  };
  std::vector<Framebuffer> english;
  english.reserve(std::size(screens));
  for (const Shown& shown : screens)
    english.push_back(
        ShownFrame(shown.options, shown.keys, folder.Path(shown.name + std::string(".png"))));
  const std::vector<std::string> codes = LanguageCodes();
  ASSERT_GE(codes.size(), 2U);
  for (const std::string& code : codes) {
    for (std::size_t k = 0; k < screens.size(); ++k) {
      SCOPED_TRACE(code + " " + screens[k].name);
      std::vector<std::string> options = {"--lang", code};
      options.insert(options.end(), screens[k].options.begin(), screens[k].options.end());
      const Framebuffer frame =
          ShownFrame(options, screens[k].keys, folder.Path(code + screens[k].name + ".png"));
      EXPECT_NE(frame, english[k]);
    }
  }
}

}  // namespace
}  // namespace ebsim::session
