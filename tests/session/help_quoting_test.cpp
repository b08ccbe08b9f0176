// The help file name goes to the shell as one argument of the pager, whatever
// it holds: run for real through /bin/sh, with a stand-in pager that writes
// down the arguments it was given.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/panel/help_viewer.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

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
    const std::string path = "PATH=" + folder_.string() + ":/usr/bin:/bin";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(126);
      const int none = open("/dev/null", O_RDWR);
      dup2(none, 0);
      dup2(none, 1);
      dup2(none, 2);
      char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                            const_cast<char*>(commandLine.c_str()), nullptr};
      char* const envp[] = {const_cast<char*>(path.c_str()), nullptr};
      execve("/bin/sh", argv, envp);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream file(folder_ / "args", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::vector<std::string> args;
    std::string arg;
    for (const char c : bytes.str()) {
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
