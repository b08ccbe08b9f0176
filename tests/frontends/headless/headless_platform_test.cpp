#include "frontends/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program_error.h"
#include "core/tone.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

TEST(HeadlessPlatform, PollKeyGivesScriptedKeysThenEmptyText) {
  HeadlessPlatform platform({"a", std::string("\0;", 2)});
  EXPECT_EQ(platform.PollKey(), "a");
  EXPECT_EQ(platform.PollKey(), std::string("\0;", 2));
  EXPECT_EQ(platform.PollKey(), "");
  EXPECT_EQ(platform.PollKey(), "");
}

TEST(HeadlessPlatform, ReadKeyGivesTheFirstCharacterOfAnExtendedKey) {
  HeadlessPlatform platform({std::string("\0H", 2), "7"});
  EXPECT_EQ(platform.ReadKey(), '\0');
  EXPECT_EQ(platform.ReadKey(), '7');
  EXPECT_THROW((void)platform.ReadKey(), ScriptEnded);
}

TEST(HeadlessPlatform, IdleEndsTheScriptOnlyWhenNoKeyIsLeft) {
  HeadlessPlatform platform({"x"});
  EXPECT_NO_THROW(platform.Idle());
  EXPECT_EQ(platform.keysWaiting(), 1u);
  (void)platform.PollKey();
  EXPECT_THROW(platform.Idle(), ScriptEnded);
}

TEST(HeadlessPlatform, ToneAndShellCallsAreLoggedOneLineEach) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "headless_platform_log.txt";
  {
    HeadlessPlatform platform({}, path.string());
    PlayTone(platform, 1000, 0.8f);
    PlayTone(platform, 1000, 0);
    Graphics graphics;
    platform.RunShellCommand("more -- 'help en.txt'", graphics);
    platform.RunShellCommand("echo a\necho b\\c", graphics);
    EXPECT_EQ(platform.logLines().size(), 4u);
    platform.CommitLog();
  }
  EXPECT_EQ(ReadWholeFile(path),
            "tone 1000 0.8\n"
            "tone 1000 0\n"
            "shell more -- 'help en.txt'\n"
            "shell echo a\\x0aecho b\\\\c\n");
  std::filesystem::remove(path);
}

TEST(HeadlessPlatform, ToneLogLineWritesTheRequestedValuesInShortestForm) {
  const struct {
    float frequency, duration;
    const char* line;
  } cases[] = {
      {1000, 0.8f, "tone 1000 0.8"},
      {440.5f, 2, "tone 440.5 2"},
      {37, 67108864.0f, "tone 37 67108864"},
      {1000, 0.01f, "tone 1000 0.01"},
  };
  for (const auto& c : cases) {
    ToneRequest tone;
    tone.frequency_hz = c.frequency;
    tone.duration_ticks = c.duration;
    EXPECT_EQ(ToneLogLine(tone), c.line);
  }
}

TEST(HeadlessPlatform, ALogNotCommittedLeavesTheEarlierFileAsItWas) {
  const ScratchFolder folder("headless-log");
  const std::string path = folder.Write("calls.log", "an earlier log\n");
  {
    HeadlessPlatform platform({}, path);
    PlayTone(platform, 1000, 0.8f);
  }
  EXPECT_EQ(ReadWholeFile(path), "an earlier log\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "the temporary is gone";
}

TEST(HeadlessPlatform, LogThatCannotBeCreatedIsError76) {
  try {
    HeadlessPlatform platform({}, "/nonexistent-folder-of-ebsim/log.txt");
    ADD_FAILURE() << "the log was opened";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kPathOrWriteError);
    EXPECT_NE(std::string(error.what()).find("/nonexistent-folder-of-ebsim/log.txt"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace ebsim
