#include "services/console/shell_console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "services/console/console_font.h"
#include "services/console/shell_process.h"

namespace ebsim {
namespace {

// Keys from a script, handed over only while the command waits, as the
// headless platform does; the script's end abandons the command unless the
// host just has nothing more to type.
class ScriptedHost : public ConsoleHost {
 public:
  explicit ScriptedHost(std::deque<std::string> script, bool endAbandons = true)
      : keys(std::move(script)), endAbandons_(endAbandons) {}
  std::string NextKey(const std::function<bool()>& commandWaits) override {
    if (!commandWaits()) return "";
    if (keys.empty()) {
      if (endAbandons_) throw ScriptEnded{};
      return "";
    }
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  void ReturnKeys(const std::vector<std::string>& unread) override {
    keys.insert(keys.begin(), unread.begin(), unread.end());
    returned = unread;
  }
  void Present() override { ++presents; }

  std::deque<std::string> keys;
  std::vector<std::string> returned;
  int presents = 0;

 private:
  bool endAbandons_;
};

ConsoleOptions ShOptions() {
  ConsoleOptions options;
  options.interpreter = "/bin/sh";
  return options;
}

// The text of one row of the screen, read back glyph by glyph.
std::string RowText(const Graphics& graphics, const BitmapFont& font, int row, int columns) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    char found = '#';
    for (char c = ' '; c < 0x7F; ++c) {
      const std::uint8_t* glyph = font.Glyph(static_cast<char32_t>(c));
      bool same = true;
      for (int y = 0; y < 16 && same; ++y)
        for (int x = 0; x < 8 && same; ++x)
          same =
              ((glyph[y] & (0x80 >> x)) != 0 ? 7 : 0) == graphics.At(column * 8 + x, row * 16 + y);
      if (same) {
        found = c;
        break;
      }
    }
    text += found;
  }
  return text;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

class ShellConsoleTest : public testing::Test {
 protected:
  Graphics graphics;
  BitmapFont font = LoadConsoleFont();
};

TEST_F(ShellConsoleTest, OutputOfTheCommandIsDrawnFromTheTextPosition) {
  ScriptedHost host({});
  graphics.textPosition() = TextPosition{4, 2};
  RunConsoleCommand("printf 'one\\ntwo'", graphics, host, ShOptions());
  EXPECT_EQ(RowText(graphics, font, 2, 7), "    one");
  EXPECT_EQ(RowText(graphics, font, 3, 3), "two");
  EXPECT_EQ(graphics.textPosition().row, 3);
  EXPECT_EQ(graphics.textPosition().column, 3);
  EXPECT_GE(host.presents, 1);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellConsoleTest, TheTerminalIsEightyByThirty) {
  ScriptedHost host({});
  RunConsoleCommand("stty size; echo $TERM", graphics, host, ShOptions());
  EXPECT_EQ(RowText(graphics, font, 0, 5), "30 80");
  EXPECT_EQ(RowText(graphics, font, 1, 5), "xterm");
}

TEST_F(ShellConsoleTest, KeysGoOneAtATimeWhileTheCommandWaitsAndTheRestStayQueued) {
  ScriptedHost host({"x", "\r", "y", "3"});
  RunConsoleCommand("read line; echo \"<$line>\"", graphics, host, ShOptions());
  // The terminal echoes the line as it is typed, then the command answers.
  EXPECT_EQ(RowText(graphics, font, 0, 1), "x");
  EXPECT_EQ(RowText(graphics, font, 1, 3), "<x>");
  EXPECT_EQ(host.keys, (std::deque<std::string>{"y", "3"}));
  EXPECT_TRUE(host.returned.empty());
}

TEST_F(ShellConsoleTest, CommandThatPausesWithoutReadingIsHandedNoKey) {
  ScriptedHost host({"a"});
  RunConsoleCommand("sleep 0.5", graphics, host, ShOptions());
  EXPECT_EQ(host.keys, (std::deque<std::string>{"a"}));
}

TEST_F(ShellConsoleTest, KeysTheCommandNeverReadGoBackToTheQueue) {
  // cat waits for a whole line, which never comes before it is stopped.
  ScriptedHost host({"a", "b"}, false);
  RunConsoleCommand("timeout --foreground 2 cat", graphics, host, ShOptions());
  EXPECT_EQ(host.returned, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(host.keys, (std::deque<std::string>{"a", "b"}));
}

TEST_F(ShellConsoleTest, ScriptRunningOutWhileTheCommandWaitsEndsIt) {
  ScriptedHost host({});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(RunConsoleCommand("read line; sleep 60", graphics, host, ShOptions()), ScriptEnded);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(NoChildLeft()) << "the interpreter was hung up and reaped";
}

TEST_F(ShellConsoleTest, PagerWaitsForAKeyAfterEachScreenful) {
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) /
                                     ("pager_lines_" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file);
    for (int line = 1; line <= 40; ++line) out << "line " << line << "\n";
  }
  ScriptedHost host({" ", "z"});
  RunConsoleCommand("more -e -- '" + file.string() + "'", graphics, host, ShOptions());
  EXPECT_EQ(host.keys, (std::deque<std::string>{"z"})) << "one key for the second page";
  // The last page ends with line 40 above the cursor's row.
  const int lastRow = graphics.textPosition().row - 1;
  ASSERT_GE(lastRow, 0);
  EXPECT_EQ(RowText(graphics, font, lastRow, 7), "line 40");
  std::filesystem::remove(file);
}

TEST_F(ShellConsoleTest, TheCommandGetsNoDescriptorOfTheProgram) {
  ScriptedHost host({});
  RunConsoleCommand("ls /proc/self/fd | wc -l", graphics, host, ShOptions());
  // 0, 1, 2 and the descriptor ls reads the folder with.
  EXPECT_EQ(RowText(graphics, font, 0, 1), "4");
}

TEST_F(ShellConsoleTest, CommandsLeaveNoDescriptorBehind) {
  ScriptedHost warmUp({});
  RunConsoleCommand("true", graphics, warmUp, ShOptions());
  const std::size_t before = OpenDescriptors();
  for (int k = 0; k < 20; ++k) {
    ScriptedHost host({});
    RunConsoleCommand("echo run", graphics, host, ShOptions());
  }
  ScriptedHost abandoned({});
  EXPECT_THROW(RunConsoleCommand("read line", graphics, abandoned, ShOptions()), ScriptEnded);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellConsoleTest, InterpreterNamedByComspecRunsTheCommand) {
  ScriptedHost host({});
  ConsoleOptions options = ShOptions();
  options.interpreter = CommandInterpreter("  /bin/bash");
  RunConsoleCommand("echo ${BASH_VERSION:+bash}", graphics, host, options);
  EXPECT_EQ(RowText(graphics, font, 0, 4), "bash");
}

TEST_F(ShellConsoleTest, InterpreterThatIsMissingIsErrorFiftyThree) {
  ScriptedHost host({});
  ConsoleOptions options = ShOptions();
  options.interpreter = "/no/such/shell";
  try {
    RunConsoleCommand("true", graphics, host, options);
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
  }
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace ebsim
