#include "services/console/shell_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/program_error.h"

namespace ebsim {
namespace {

TEST(CommandInterpreter, ComspecWhenItNamesOneElseThePosixShell) {
  struct Case {
    const char* comspec;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "/bin/sh"},
      {"", "/bin/sh"},
      {"   \t ", "/bin/sh"},
      {"/bin/bash", "/bin/bash"},
      {"  /bin/dash", "/bin/dash"},
      {"/no/such/shell", "/no/such/shell"},
      {"no-such-shell-anywhere", "no-such-shell-anywhere"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandInterpreter(c.comspec), c.expected) << (c.comspec ? c.comspec : "(unset)");
  }
}

TEST(CommandInterpreter, BareNameIsLookedUpInPath) {
  const std::string found = CommandInterpreter("sh");
  EXPECT_EQ(found.front(), '/');
  EXPECT_EQ(found.substr(found.size() - 3), "/sh");
}

bool Has(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

TEST(CommandEnvironment, NamesTheTerminalAndDropsItsSizeOverrides) {
  const std::vector<std::string> got =
      CommandEnvironment({"HOME=/root", "TERM=dumb", "LINES=24", "COLUMNS=132", "LANG=C.UTF-8",
                          "TERMINFO=/x", "LINESX=1"});
  EXPECT_TRUE(Has(got, "HOME=/root"));
  EXPECT_TRUE(Has(got, "TERM=xterm"));
  EXPECT_FALSE(Has(got, "TERM=dumb"));
  EXPECT_FALSE(Has(got, "LINES=24"));
  EXPECT_FALSE(Has(got, "COLUMNS=132"));
  EXPECT_TRUE(Has(got, "TERMINFO=/x")) << "only the exact names go";
  EXPECT_TRUE(Has(got, "LINESX=1"));
  EXPECT_FALSE(Has(got, "LC_CTYPE=C.UTF-8")) << "the locale given is kept";
}

TEST(CommandEnvironment, AddsAUtf8CharacterTypeOnlyWhenNoLocaleIsSet) {
  EXPECT_TRUE(Has(CommandEnvironment({"HOME=/root"}), "LC_CTYPE=C.UTF-8"));
  EXPECT_TRUE(Has(CommandEnvironment({"LANG="}), "LC_CTYPE=C.UTF-8"));
  EXPECT_FALSE(Has(CommandEnvironment({"LC_ALL=de_DE.UTF-8"}), "LC_CTYPE=C.UTF-8"));
}

TEST(CommandEnvironment, NamesAShellAndEditorsThatRefuseWhateverWasInherited) {
  for (const std::vector<std::string>& inherited :
       {std::vector<std::string>{"HOME=/root"},
        std::vector<std::string>{"SHELL=/bin/bash", "VISUAL=vim", "EDITOR=nano", "LESSSECURE=0"}}) {
    const std::vector<std::string> got = CommandEnvironment(inherited);
    for (const char* entry :
         {"SHELL=/bin/false", "VISUAL=/bin/false", "EDITOR=/bin/false", "LESSSECURE=1"})
      EXPECT_TRUE(Has(got, entry)) << entry;
    for (const char* entry : {"SHELL=/bin/bash", "VISUAL=vim", "EDITOR=nano", "LESSSECURE=0"})
      EXPECT_FALSE(Has(got, entry)) << entry;
  }
}

TEST(ShellProcess, InterpreterThatCannotRunIsErrorFiftyThree) {
  for (const char* interpreter : {"/no/such/shell", "/etc/passwd", "/tmp"}) {
    try {
      ShellProcess process(interpreter, "true", 30, 80);
      FAIL() << interpreter << " started";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kFileNotFound) << interpreter;
      EXPECT_NE(std::string(error.what()).find(interpreter), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace ebsim
