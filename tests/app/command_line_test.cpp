#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_error.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

using Args = std::vector<std::string>;
using Keys = std::vector<std::string>;

TEST(ParseCommandLine, HeadlessArgumentListsFillTheSessionOptions) {
  const struct {
    Args args;
    Keys keys;
    std::string screenshot, log, directory, keysFile;
  } cases[] = {
      {{"--headless"}, {}, "", "", "", ""},
      {{"--headless", "--keys", "i90\\r3"}, {"i", "9", "0", "\r", "3"}, "", "", "", ""},
      {{"--keys", "3", "--headless"}, {"3"}, "", "", "", ""},
      {{"--headless", "--keys=c=", "--screenshot=s.png"}, {"c", "="}, "s.png", "", "", ""},
      {{"--headless", "--keys", "-", "--log", "calls.log", "-C", "data", "--screenshot", "a.png"},
       {"-"},
       "a.png",
       "calls.log",
       "data",
       ""},
      {{"--headless", "--keys-file", "keys.txt"}, {}, "", "", "", "keys.txt"},
      {{"--headless", "--keys", ""}, {}, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, ProgramAction::kRun);
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.keys, c.keys);
    EXPECT_EQ(line.screenshotPath, c.screenshot);
    EXPECT_EQ(line.logPath, c.log);
    EXPECT_EQ(line.directory, c.directory);
    EXPECT_EQ(line.keysFile, c.keysFile);
  }
}

TEST(ParseCommandLine, WindowArgumentListsFillTheWindowOptions) {
  const struct {
    Args args;
    int scale;
    bool fullscreen;
    double runSeconds;
    std::string screenshot, directory;
  } cases[] = {
      {{}, 0, false, 4.0, "", ""},
      {{"--scale", "3", "--fullscreen", "--run-seconds", "0.5"}, 3, true, 0.5, "", ""},
      {{"--run-seconds=0", "--scale=16", "--screenshot", "w.png", "-C", "/tmp"},
       16,
       false,
       0.0,
       "w.png",
       "/tmp"},
      {{"--scale", "1"}, 1, false, 4.0, "", ""},
      {{"--run-seconds", "3600"}, 0, false, 3600.0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, ProgramAction::kRun);
    EXPECT_FALSE(line.headless);
    EXPECT_EQ(line.window.scale, c.scale);
    EXPECT_EQ(line.window.fullscreen, c.fullscreen);
    EXPECT_EQ(line.window.run_seconds, c.runSeconds);
    EXPECT_EQ(line.screenshotPath, c.screenshot);
    EXPECT_EQ(line.directory, c.directory);
    EXPECT_TRUE(line.keys.empty());
  }
}

TEST(ParseCommandLine, HelpAndVersionWinOverOtherOptions) {
  const struct {
    Args args;
    ProgramAction action;
  } cases[] = {
      {{"--help"}, ProgramAction::kShowHelp},
      {{"--version"}, ProgramAction::kShowVersion},
      {{"--headless", "--keys", "3", "--help"}, ProgramAction::kShowHelp},
      {{"--version", "--help"}, ProgramAction::kShowHelp},
      {{"--help", "--version"}, ProgramAction::kShowHelp},
      {{"--keys", "3", "--version"}, ProgramAction::kShowVersion},  // mode rules not checked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(ParseCommandLine(c.args).action, c.action);
  }
}

TEST(ParseCommandLine, BadArgumentListsAreUsageErrors) {
  const Args cases[] = {
      {"--bogus"},
      {"-x"},
      {"stray"},
      {"--headless", "stray"},
      {"--headless", "--keys"},  // missing value
      {"--headless", "--log"},
      {"--screenshot"},
      {"-C"},
      {"--headless", "--screenshot", ""},  // empty value
      {"-C", ""},
      {"--headless", "--keys", "\\q"},  // bad escape
      {"--headless", "--keys", "ab\\x4"},
      {"--headless", "--keys", "\\x00"},  // extended key without scan code
      {"--keys", "\\m5,5"},               // click escape without its semicolon
      {"--keys", "\\m640,0;"},            // click beyond the screen
      {"--log", "x.log"},                 // headless only
      {"--preset", ""},
      {"--export"},
      {"--headless", "--export", ""},
      {"--headless", "--scale", "2"},  // window only
      {"--headless", "--fullscreen"},
      {"--headless", "--run-seconds", "1"},
      {"--headless", "--keys", "3", "--keys-file", "k.txt"},  // both sources of keys
      {"--headless", "--headless"},                           // given twice
      {"--headless", "--keys", "1", "--keys", "2"},
      {"--scale", "0"},
      {"--scale", "17"},
      {"--scale", "2x"},
      {"--scale", ""},
      {"--scale", "-1"},
      {"--scale", "99999999999999999999"},
      {"--run-seconds", "-1"},
      {"--run-seconds", "nan"},
      {"--run-seconds", "inf"},
      {"--run-seconds", "3601"},
      {"--run-seconds", "1s"},
      {"--fullscreen=yes"},  // a switch takes no value
      {"--headless=1"},
      {"-C=dir"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_THROW((void)ParseCommandLine(args), UsageError);
  }
}

TEST(ParseCommandLine, ColumnsTakeTwoOrThreeColumnsByNameOrNumber) {
  const struct {
    Args args;
    std::string time, flux, error;
  } good[] = {
      {{"--observed", "a.xls", "--columns", "BJD_TDB,rel_flux_T1,rel_flux_err_T1"},
       "BJD_TDB",
       "rel_flux_T1",
       "rel_flux_err_T1"},
      {{"--observed", "a.txt", "--columns=1,3"}, "1", "3", ""},
      {{"--observed", "a.csv", "--columns", " JD , Magnitude ", "--export-observed", "o.csv"},
       "JD",
       "Magnitude",
       ""},
      {{"--observed", "a.csv", "--columns", "Time Stamp,2,flux err"},
       "Time Stamp",
       "2",
       "flux err"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.columns.time, c.time);
    EXPECT_EQ(line.columns.flux, c.flux);
    EXPECT_EQ(line.columns.error, c.error);
  }
  EXPECT_TRUE(ParseCommandLine({"--observed", "a.csv"}).columns.empty());
  const char* const bad[] = {"",    "jd",  "jd,",   ",flux",  "jd,,err",  "jd,flux,err,x",
                             "0,2", "1,1", "jd,JD", "1,2,01", "1,100001", "jd,flux,",
                             " , "};
  for (const char* value : bad) {
    SCOPED_TRACE(value);
    EXPECT_THROW((void)ParseCommandLine({"--observed", "a.csv", "--columns", value}), UsageError);
  }
  EXPECT_THROW((void)ParseCommandLine({"--columns", "jd,flux"}), UsageError)
      << "--columns without --observed";
}

TEST(ParseCommandLine, HelpNamesEveryOptionTheKeysAndTheStatuses) {
  const std::string help = HelpText();
  for (const char* word :
       {"--headless", "--keys TEXT", "--keys-file FILE", "--log FILE", "--screenshot FILE.png",
        "-C DIR", "--scale N", "--fullscreen", "--run-seconds S", "--help", "--version",
        "tone FREQUENCY DURATION", "shell COMMAND", "Exit status", "53", "Config.ecl"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(VersionText().rfind("ebsim ", 0), 0u);
}

class ScriptedKeysTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    return folder_.Write(name, bytes);
  }

  ScratchFolder folder_{"scripted-keys"};
};

TEST_F(ScriptedKeysTest, KeysFileIsReadAsRawBytesWithTheSameEscapes) {
  CommandLine line;
  line.keysFile = Write("keys.txt", std::string("i90\\r\r\n\0;3", 10));
  EXPECT_EQ(ScriptedKeys(line),
            (Keys{"i", "9", "0", "\r", "\r", "\n", std::string("\0;", 2), "3"}));
}

TEST_F(ScriptedKeysTest, KeysFromTheCommandLineAreUsedWhenNoFileIsNamed) {
  CommandLine line;
  line.keys = {"3"};
  EXPECT_EQ(ScriptedKeys(line), Keys{"3"});
}

TEST_F(ScriptedKeysTest, KeysFileWithABadEscapeIsAUsageError) {
  CommandLine line;
  line.keysFile = Write("bad.txt", "3\\");
  EXPECT_THROW((void)ScriptedKeys(line), UsageError);
}

TEST_F(ScriptedKeysTest, MissingKeysFileIsError53AndAMissingFolder76) {
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {folder_.Path("absent.txt"), kFileNotFound},
      {folder_.Path("absent/keys.txt"), kPathOrWriteError},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.keysFile = c.path;
    try {
      (void)ScriptedKeys(line);
      ADD_FAILURE() << c.path << " was read";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), c.code) << c.path;
      EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ebsim
