// The help key through the program: the help file paged in the console, one
// key after it, and the program started over with a fresh screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program/session/session_checks.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTexts = kFixtureCaptions;

// A folder of its own with Config.ecl, the texts and the help file.
fs::path HelpFolder(const std::string& name, const std::string& helpName,
                    const std::string& helpText, bool writeHelp = true) {
  fs::path folder = fs::path(FixtureFolder()) / ("help-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "Config.ecl") << "texts.txt\n\"" << helpName << "\"\n";
  std::ofstream(folder / "texts.txt") << kTexts;
  if (writeHelp) std::ofstream(folder / helpName) << helpText;
  return folder;
}

std::string NumberedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "help line " + std::to_string(line) + "\n";
  return text;
}

// Sets an environment variable for the programs a test starts.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() { unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

// Runs the keys headless in `folder` and requires a normal end with a screenshot.
Session RunHelpSession(const std::string& keys, const fs::path& folder) {
  Session s = RunHeadless(keys, folder.string());
  EXPECT_EQ(s.status, 0) << "keys " << keys << "\nstderr: " << s.err;
  EXPECT_TRUE(s.screen.has_value()) << "keys " << keys;
  return s;
}

TEST(HelpSession, KeyAfterTheHelpStartsTheProgramOverWithAFreshScreen) {
  const fs::path folder = HelpFolder("short", "help.txt", "A short help text.\n");
  // A run before the help: its curve must be gone after the restart.
  const Session helped = RunHelpSession("5ax3", folder);
  const Session plain = RunHelpSession("3", folder);
  ASSERT_TRUE(helped.screen && plain.screen);
  EXPECT_EQ(Difference(*helped.screen, *plain.screen, kWholeScreen), "");
  EXPECT_EQ(helped.log, "shell more -e -- 'help.txt'\n");
}

TEST(HelpSession, TheHelpTextStaysUntilOneMoreKey) {
  const fs::path folder = HelpFolder("stays", "help.txt", "A short help text.\n");
  const Session s = RunHelpSession("a", folder);
  ASSERT_TRUE(s.screen);
  // Light grey lettering on the first text row, black below it.
  EXPECT_GT(CountColour(*s.screen, {0, 0, 639, 15}, 7), 50);
  EXPECT_EQ(CountColour(*s.screen, {0, 16, 639, 479}, 0), 640 * 464);
}

TEST(HelpSession, LongHelpWaitsForAPagerKeyAfterEachScreenful) {
  const fs::path folder = HelpFolder("long", "help.txt", NumberedLines(50));
  // One key for the second page, one after the help, then a run.
  const Session helped = RunHelpSession("a x3", folder);
  const Session plain = RunHelpSession("3", folder);
  ASSERT_TRUE(helped.screen && plain.screen);
  EXPECT_EQ(Difference(*helped.screen, *plain.screen, kWholeScreen), "");

  // Without the key after it, the last page is still on the screen.
  const Session paged = RunHelpSession("a ", folder);
  ASSERT_TRUE(paged.screen);
  EXPECT_GT(CountColour(*paged.screen, kWholeScreen, 7), 1000);
}

TEST(HelpSession, KeyThatEndsTheHelpIsNoCommand) {
  const fs::path folder = HelpFolder("no-command", "help.txt", "A short help text.\n");
  // "s" would end the program; after the help it only starts it over.
  const Session helped = RunHelpSession("as3", folder);
  const Session plain = RunHelpSession("3", folder);
  ASSERT_TRUE(helped.screen && plain.screen);
  EXPECT_EQ(Difference(*helped.screen, *plain.screen, kWholeScreen), "");
}

TEST(HelpSession, MissingHelpFileShowsThePagersMessageAndStillStartsOver) {
  const fs::path folder = HelpFolder("missing", "absent.txt", "", false);
  const Session shown = RunHelpSession("a", folder);
  ASSERT_TRUE(shown.screen);
  EXPECT_GT(CountColour(*shown.screen, {0, 0, 639, 15}, 7), 50) << "the pager's message";
  const Session helped = RunHelpSession("ax3", folder);
  const Session plain = RunHelpSession("3", folder);
  ASSERT_TRUE(helped.screen && plain.screen);
  EXPECT_EQ(Difference(*helped.screen, *plain.screen, kWholeScreen), "");
}

TEST(HelpSession, HelpFileNameWithShellCharactersIsShownAndRunsNothing) {
  const std::string name = "it's $(touch pwned); a -test.txt";
  const fs::path folder = HelpFolder("odd-name", name, "A short help text.\n");
  const Session shown = RunHelpSession("a", folder);
  const fs::path plainFolder = HelpFolder("plain-name", "help.txt", "A short help text.\n");
  const Session plain = RunHelpSession("a", plainFolder);
  ASSERT_TRUE(shown.screen && plain.screen);
  EXPECT_EQ(Difference(*shown.screen, *plain.screen, kWholeScreen), "") << "the same text shows";
  // The log writes the backslash doubled.
  EXPECT_EQ(shown.log, "shell more -e -- 'it'\\\\''s $(touch pwned); a -test.txt'\n");
  EXPECT_FALSE(fs::exists(folder / "pwned"));
  EXPECT_FALSE(fs::exists(fs::path(shown.folder) / "pwned"));
}

TEST(HelpSession, NoPagerKeyStartsAShellOrAnEditor) {
  const fs::path folder = HelpFolder("escapes", "help.txt", NumberedLines(100));
  // An editor the user's environment names: it leaves a mark when it runs.
  const fs::path editor = folder / "editor";
  std::ofstream(editor) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/edited\"\n";
  fs::permissions(editor, fs::perms::owner_all);
  const ScopedEnvironment visual("VISUAL", editor.string());
  const ScopedEnvironment editorVariable("EDITOR", editor.string());
  const ScopedEnvironment shell("SHELL", "/bin/sh");
  struct Case {
    const char* keys;
    const char* mark;
  };
  const Case cases[] = {
      {"a!touch escaped\r", "escaped"},
      {"av", "edited"},
      {"a !touch escaped\r", "escaped"},  // on the second page
      {"a v", "edited"},
  };
  for (const Case& c : cases) {
    fs::remove(folder / c.mark);
    const Session s = RunHelpSession(c.keys, folder);
    EXPECT_FALSE(fs::exists(folder / c.mark)) << "keys " << c.keys;
    EXPECT_FALSE(fs::exists(fs::path(s.folder) / c.mark)) << "keys " << c.keys;
  }
}

// Without a terminal device (no devpts on /dev/pts) the pager cannot start;
// the message says so and does not blame the shell. The program runs in a
// mount namespace of its own, where /dev/pts is an empty folder.
TEST(HelpSession, NoTerminalDeviceIsToldAsSuch) {
  ChildProcess::Options quiet;
  quiet.errorPath = "/dev/null";
  if (RunProgramToEnd({"unshare", "-m", "true"}, quiet, 60).status != 0)
    GTEST_SKIP() << "no mount namespace can be made here";
  const fs::path folder = HelpFolder("no-pts", "help.txt", "A short help text.\n");
  const fs::path err = folder / "err.txt";
  ChildProcess::Options options;
  options.errorPath = err.string();
  const ProgramOutcome outcome =
      RunProgramToEnd({"unshare", "-m", "sh", "-c",
                       "mount -t tmpfs none /dev/pts && exec \"$0\" --headless -C \"$1\" --keys a",
                       EBSIM_BINARY, folder.string()},
                      options, 120);
  ASSERT_FALSE(outcome.timedOut || outcome.signal);
  const std::string message = ReadWholeFile(err);
  EXPECT_EQ(outcome.status, 53) << message;
  EXPECT_NE(message.find("ebsim: error 53: no terminal device"), std::string::npos) << message;
  EXPECT_NE(message.find("/dev/pts"), std::string::npos) << message;
  EXPECT_EQ(message.find("/bin/sh"), std::string::npos) << message;
}

TEST(HelpSession, ScriptEndingWhileThePagerWaitsEndsTheProgramNormally) {
  const fs::path folder = HelpFolder("pager-waits", "help.txt", NumberedLines(50));
  const Session s = RunHelpSession("a", folder);
  ASSERT_TRUE(s.screen);
  EXPECT_GT(CountColour(*s.screen, kWholeScreen, 7), 1000) << "the first page";
}

TEST(HelpSession, RestartReadsTheEditedTexts) {
  const fs::path folder = HelpFolder("edited", "help.txt", "A short help text.\n");
  const fs::path editedFolder = HelpFolder("edited-reference", "help.txt", "A short help text.\n");
  std::ofstream(editedFolder / "texts.txt")
      << "PERIOD\nLIGHT\nSEPARATION\nQUIT\nCLEAR\nBINARY STAR\nFOR THE CLASS\nTIME\nINFO\n";
  // The interpreter edits the texts file before it runs the help command.
  const fs::path editor = folder / "edit-then-sh";
  std::ofstream(editor) << "#!/bin/sh\nsed -i s/EXIT/QUIT/ texts.txt\nexec /bin/sh \"$@\"\n";
  fs::permissions(editor, fs::perms::owner_all);
  Session helped;
  {
    const ScopedEnvironment comspec("COMSPEC", "  " + editor.string());
    helped = RunHelpSession("ax3", folder);
  }
  const Session reference = RunHelpSession("3", editedFolder);
  const Session before = RunHelpSession("3", HelpFolder("unedited", "help.txt", "x\n"));
  ASSERT_TRUE(helped.screen && reference.screen && before.screen);
  EXPECT_EQ(Difference(*helped.screen, *reference.screen, kWholeScreen), "");
  EXPECT_NE(Difference(*helped.screen, *before.screen, kWholeScreen), "") << "the caption changed";
}

// Every help command records, from the interpreter, how many descriptors and
// child processes the program has; a hundred restarts in one process must
// keep both steady, and the sanitizers must find no leak at the end.
TEST(HelpSession, HundredRestartsLeakNoDescriptorProcessOrMemory) {
  const fs::path folder = HelpFolder("hundred", "help.txt", "A short help text.\n");
  const fs::path probe = folder / "probe-then-sh";
  const fs::path record = folder / "probe.txt";
  // The children: the processes whose parent field (after the name in
  // parentheses) is the program.
  std::ofstream(probe) << "#!/bin/sh\n"
                          "children=$(cat /proc/[0-9]*/stat 2>/dev/null | awk -v p=$PPID"
                          " '{ sub(/.*\\) /, \"\"); if ($2 == p) n++ } END { print n + 0 }')\n"
                          "echo \"$(ls /proc/$PPID/fd | wc -l) $children\" >> '"
                       << record.string() << "'\nexec /bin/sh \"$@\"\n";
  fs::permissions(probe, fs::perms::owner_all);
  std::string keys;
  for (int k = 0; k < 100; ++k) keys += "ax";
  keys += "3";
  Session helped;
  {
    const ScopedEnvironment comspec("COMSPEC", probe.string());
    helped = RunHelpSession(keys, folder);
  }
  const Session plain = RunHelpSession("3", folder);
  ASSERT_TRUE(helped.screen && plain.screen);
  EXPECT_EQ(Difference(*helped.screen, *plain.screen, kWholeScreen), "");

  // A descriptor the program is closing just then may be counted once; what
  // stays open shows in the least of the counts, which must not grow.
  std::istringstream lines(ReadWholeFile(record));
  std::vector<std::pair<int, int>> counts;
  for (int descriptors = 0, children = 0; lines >> descriptors >> children;)
    counts.emplace_back(descriptors, children);
  ASSERT_EQ(counts.size(), 100u);
  const auto least = [&](std::size_t from, std::size_t to) {
    return *std::min_element(counts.begin() + static_cast<std::ptrdiff_t>(from),
                             counts.begin() + static_cast<std::ptrdiff_t>(to));
  };
  EXPECT_EQ(least(0, 10), least(90, 100))
      << "descriptors and child processes of the first and last ten";
  EXPECT_EQ(least(90, 100).second, 1) << "only the interpreter itself";
}

}  // namespace
}  // namespace ebsim::session
