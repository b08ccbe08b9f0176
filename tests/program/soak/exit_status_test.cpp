// The exit statuses of the program, one row per way of ending, each checked
// by running the built program as a process: 0 for a normal end, 2 for a
// command line that cannot be used, and the error number for every error that
// ends the program, with "ebsim: error N: " at the head of its report.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/program_outside.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

constexpr double kLongestSession_s = 60;

struct Result {
  int status = -1;  // -1: killed or ended by a signal
  std::string err;
};

// Runs the program with `args` in `folder`, stdin from /dev/null and stderr
// into a file, and waits for it; one still running after kLongestSession_s is
// killed by its process id.
// `outside`: the program started outside its build folder, where it finds no
// data of its source tree.
[[nodiscard]] Result RunProgram(const std::vector<std::string>& args, const fs::path& folder,
                                const std::map<std::string, std::optional<std::string>>& env,
                                bool outside) {
  const fs::path errFile = folder / "stderr.txt";
  std::vector<std::string> argv = {outside ? ProgramOutsideBuildFolder()
                                           : std::string(EBSIM_BINARY)};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess::Options options;
  options.environment = env;
  options.workingFolder = folder.string();
  options.errorPath = errFile.string();
  const ProgramOutcome outcome = RunProgramToEnd(argv, options, kLongestSession_s);
  Result result;
  if (outcome.timedOut) return result;
  result.status = outcome.status;
  result.err = ReadWholeFile(errFile);
  return result;
}

[[nodiscard]] fs::path FreshFolder(const std::string& name) { return KeptFolder("exit-" + name); }

// A folder with a Config.ecl of the given text and the nine captions.
void WriteFiles(const fs::path& folder, const std::string& config, const std::string& texts) {
  if (!config.empty()) WriteWholeFile(folder / "Config.ecl", config);
  WriteWholeFile(folder / "texts.txt", texts);
  WriteWholeFile(folder / "help.txt", "help\n");
}

[[nodiscard]] bool HasLineStartingWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

const std::string kNineCaptions = "1\n2\n3\n4\n5\n6\n7\n8\n9\n";
const std::string kGoodConfig = "texts.txt\nhelp.txt\n";

struct Case {
  const char* name;
  std::string config;  // "" writes no Config.ecl
  std::string texts;
  std::vector<std::string> args;
  std::map<std::string, std::optional<std::string>> env;
  int status;
  bool outsideBuildFolder = false;  // where no data is found but the folder's own
};

const std::optional<std::string> kUnset;

TEST(ExitStatus, EveryEndingHasItsStatus) {
  const std::vector<Case> cases = {
      {"exit-key", kGoodConfig, kNineCaptions, {"--headless", "--keys", "1s"}, {}, 0},
      {"keys-used-up", kGoodConfig, kNineCaptions, {"--headless", "--keys", "c3"}, {}, 0},
      {"help-option", "", "", {"--help"}, {}, 0},
      {"unknown-option", kGoodConfig, kNineCaptions, {"--bogus"}, {}, 2},
      {"bad-key-escape", kGoodConfig, kNineCaptions, {"--headless", "--keys", "\\q"}, {}, 2},
      {"no-display",
       kGoodConfig,
       kNineCaptions,
       {},
       {{"DISPLAY", kUnset}, {"WAYLAND_DISPLAY", kUnset}, {"SDL_VIDEODRIVER", kUnset}},
       5},
      // An empty SDL_VIDEODRIVER is no request for a driver: SDL treats it as unset.
      {"no-display-empty-driver",
       kGoodConfig,
       kNineCaptions,
       {},
       {{"DISPLAY", kUnset}, {"WAYLAND_DISPLAY", kUnset}, {"SDL_VIDEODRIVER", ""}},
       5},
      {"no-config", "", kNineCaptions, {"--headless", "--keys", "s"}, {}, 53, true},
      {"texts-file-missing", "absent.txt\nhelp.txt\n", "", {"--headless"}, {}, 53},
      {"interpreter-missing",
       kGoodConfig,
       kNineCaptions,
       {"--headless", "--keys", "a "},
       {{"COMSPEC", "/nonexistent-shell"}},
       53},
      {"config-too-short", "texts.txt", kNineCaptions, {"--headless"}, {}, 62},
      {"texts-too-short", kGoodConfig, "1\n2\n3\n4\n5\n6\n7\n8\n", {"--headless"}, {}, 62},
      {"texts-folder-missing", "absent/texts.txt\nhelp.txt\n", "", {"--headless"}, {}, 76},
      {"dash-c-folder-missing", "", "", {"--headless", "-C", "absent"}, {}, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = FreshFolder(c.name);
    WriteFiles(folder, c.config, c.texts);
    const Result r = RunProgram(c.args, folder, c.env, c.outsideBuildFolder);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else if (c.status == 2) {
      EXPECT_NE(r.err.find("usage: ebsim"), std::string::npos) << r.err;
    } else {
      // A library may have written its own lines before the report.
      EXPECT_TRUE(HasLineStartingWith(r.err, "ebsim: error " + std::to_string(c.status) + ": "))
          << r.err;
    }
  }
}

}  // namespace
}  // namespace ebsim
