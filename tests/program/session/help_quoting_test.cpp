// The help file name goes to the shell as one argument of the pager, whatever
// it holds: run for real through /bin/sh, with a stand-in pager that writes
// down the arguments it was given.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/panel/help_viewer.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// Far longer than the shell and the stand-in take.
constexpr double kLongestRun_s = 60;

// A folder with a `more` that writes each argument it gets, NUL-terminated,
// to the file "args" beside it; the shell runs in the folder.
class StandInPager {
 public:
  StandInPager() {
    const fs::path more = folder_ / "more";
    std::ofstream(more)
        << "#!/bin/sh\nfor arg do printf '%s\\0' \"$arg\"; done > \"$(dirname \"$0\")/args\"\n";
    fs::permissions(more, fs::perms::owner_all);
  }
  // Runs the command line with the stand-in first on PATH; the arguments it got.
  std::vector<std::string> Run(const std::string& commandLine) const {
    fs::remove(folder_ / "args");
    ChildProcess::Options options;
    options.emptyEnvironment = true;
    options.environment["PATH"] = folder_.string() + ":/usr/bin:/bin";
    options.workingFolder = folder_.string();
    options.inputPath = "/dev/null";
    options.outputPath = "/dev/null";
    (void)RunProgramToEnd({"/bin/sh", "-c", commandLine}, options, kLongestRun_s);
    std::vector<std::string> args;
    std::string arg;
    for (const char c : ReadWholeFile(folder_ / "args")) {
      if (c == '\0') {
        args.push_back(arg);
        arg.clear();
      } else {
        arg += c;
      }
    }
    return args;
  }

  // The files in the folder besides the pager and its record.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name != "more" && name != "args") stray.push_back(name);
    }
    return stray;
  }

 private:
  ScratchFolder scratch_{"stand-in-pager"};
  const fs::path& folder_ = scratch_.path();
};

TEST(QuoteShellArgument, WritesEachSingleQuoteAsQuoteEscapedQuoteQuote) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"help.txt", "'help.txt'"},     {"", "''"}, {"it's", "'it'\\''s'"}, {"''", "''\\'''\\'''"},
      {"$x `y` \\z", "'$x `y` \\z'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteShellArgument(c.text), c.quoted) << c.text;
}

TEST(HelpCommandLine, PagesTheFileWithMoreAfterTheEndOfOptions) {
  EXPECT_EQ(HelpCommandLine("help en.txt"), "more -e -- 'help en.txt'");
}

TEST(HelpCommandLine, EveryNameReachesThePagerAsOneArgumentAndRunsNothing) {
  const StandInPager pager;
  const char* const names[] = {
      "help.txt",
      "help en.txt",
      "it's $(touch pwned); a -test.txt",
      "-rf",
      "--",
      "`touch pwned`",
      "a;touch pwned",
      "a && touch pwned",
      "a | touch pwned",
      "a > pwned",
      "$HOME",
      "${IFS}",
      "\"quoted\"",
      "'",
      "'' '",
      "back\\slash\\",
      "two\nlines; touch pwned",
      "tab\there",
      "*",
      "~",
      "!",
      "",
      "\xc3\xa4rger.txt",
  };
  for (const char* name : names) {
    EXPECT_EQ(pager.Run(HelpCommandLine(name)), (std::vector<std::string>{"-e", "--", name}))
        << "name: " << name;
    EXPECT_EQ(pager.StrayFiles(), std::vector<std::string>{}) << "name: " << name;
  }
}

}  // namespace
}  // namespace ebsim
