// How the program ends: exit statuses, the messages on stderr, and the
// screenshot written whatever the ending.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program/session/session_checks.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

[[nodiscard]] fs::path EmptyFolder(const std::string& name) { return KeptFolder(name); }

TEST(EndingSession, HelpAndVersionPrintToStdoutAndEndWithZero) {
  const Session help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const Session version = RunProgram({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(StartsWith(version.out, "ebsim ")) << version.out;
}

TEST(EndingSession, BadCommandLinesPrintTheUsageAndEndWithTwo) {
  const std::vector<std::string> cases[] = {
      {"--bogus"},          {"--headless", "--keys"},       {"--headless", "--keys", "\\q"},
      {"--keys", "\\m5,5"}, {"--headless", "--scale", "2"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Session s = RunProgram(args);
    EXPECT_EQ(s.status, 2);
    EXPECT_TRUE(StartsWith(s.err, "ebsim: ")) << s.err;
    EXPECT_NE(s.err.find("usage: ebsim"), std::string::npos) << s.err;
    EXPECT_EQ(s.out, "");
  }
}

TEST(EndingSession, MissingConfigurationIsError53AndStillLeavesAScreenshot) {
  const fs::path folder = EmptyFolder("no-config");
  // Where no data is installed either (the program in its build folder would
  // read its source tree's).
  ProcessSetup nowhere;
  nowhere.outsideBuildFolder = true;
  const Session s = RunHeadless("3", folder.string(), nowhere);
  EXPECT_EQ(s.status, 53);
  EXPECT_TRUE(StartsWith(s.err, "ebsim: error 53: ")) << s.err;
  EXPECT_NE(s.err.find("Config.ecl"), std::string::npos) << s.err;
  EXPECT_TRUE(s.screen.has_value()) << "the screenshot is written at every ending";
}

TEST(EndingSession, MissingTextsFileIsError53) {
  const fs::path folder = EmptyFolder("no-texts");
  std::ofstream(folder / "Config.ecl") << "absent.txt\nhelp.txt\n";
  const Session s = RunHeadless("", folder.string());
  EXPECT_EQ(s.status, 53);
  EXPECT_NE(s.err.find("absent.txt"), std::string::npos) << s.err;
}

TEST(EndingSession, MissingFoldersAndKeyFilesHaveTheirNumbers) {
  const fs::path folder = EmptyFolder("missing-paths");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--headless", "-C", (folder / "absent").string()}, 76},
      {{"--headless", "-C", FixtureFolder(), "--keys-file", (folder / "absent.keys").string()}, 53},
      {{"--headless", "-C", FixtureFolder(), "--log", (folder / "absent" / "x.log").string()}, 76},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Session s = RunProgram(c.args);
    EXPECT_EQ(s.status, c.status);
    EXPECT_TRUE(StartsWith(s.err, "ebsim: error " + std::to_string(c.status) + ": ")) << s.err;
  }
}

TEST(EndingSession, KeysFileDrivesTheSessionLikeKeysOnTheCommandLine) {
  const fs::path folder = EmptyFolder("keys-file");
  std::ofstream(folder / "session.keys", std::ios::binary) << "i90\\r" << '\r' << "3c";
  const std::string fromFile = (folder / "file.png").string();
  const std::string fromLine = (folder / "line.png").string();
  const Session a = RunProgram({"--headless", "-C", FixtureFolder(), "--keys-file",
                                (folder / "session.keys").string(), "--screenshot", fromFile});
  const Session b = RunProgram(
      {"--headless", "-C", FixtureFolder(), "--keys", "i90\\r\\r3c", "--screenshot", fromLine});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string bytesA = ReadWholeFile(fromFile);
  const std::string bytesB = ReadWholeFile(fromLine);
  EXPECT_FALSE(bytesA.empty());
  EXPECT_EQ(bytesA, bytesB);
}

TEST(EndingSession, RelativePathsAreTakenFromTheFolderOfDashC) {
  const fs::path folder = EmptyFolder("relative");
  fs::copy(FixtureFolder(), folder, fs::copy_options::recursive);
  const Session s = RunProgram({"-C", folder.string(), "--headless", "--keys", "c", "--screenshot",
                                "shot.png", "--log", "calls.log"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(fs::exists(folder / "shot.png"));
  std::ifstream log(folder / "calls.log");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "tone 1000 0.8");
}

}  // namespace
}  // namespace ebsim::session
