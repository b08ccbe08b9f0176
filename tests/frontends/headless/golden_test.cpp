#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "services/png_file.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

// Both tests compare against frames that must not be written, and write what a
// failure leaves behind into scratch folders of their own, so that a green run
// leaves nothing in the output folder that looks like a real mismatch.
[[nodiscard]] bool Updating() {
  const char* value = std::getenv("EBSIM_UPDATE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

// Whole frames compared in memory: the message counts the pixels that
// differ and names the first in reading order with both colours.
TEST(SameFrame, NamesTheFirstDifferingPixel) {
  const auto expected = std::make_unique<Framebuffer>();
  expected->fill(7);
  auto actual = std::make_unique<Framebuffer>(*expected);
  EXPECT_TRUE(SameFrame(*actual, *expected));
  (*actual)[300 * kScreenWidth + 20] = 4;
  (*actual)[12 * kScreenWidth + 639] = 15;
  const testing::AssertionResult result = SameFrame(*actual, *expected);
  EXPECT_FALSE(result);
  EXPECT_EQ(std::string(result.message()),
            "the frames differ in 2 pixels; the first at (639, 12) is 15, expected 7");
}

TEST(MatchesGolden, MismatchGivesCountAndFirstPixelAndWritesActualAndDiff) {
  if (Updating()) GTEST_SKIP() << "compares a deliberately changed frame";
  const auto golden = ReadPng(GoldenPath("raster_scene"));
  ASSERT_TRUE(golden.has_value());
  auto frame = std::make_unique<Framebuffer>(*golden);
  (*frame)[4 * kScreenWidth + 3] ^= 1;
  (*frame)[400 * kScreenWidth + 600] ^= 2;
  // The deliberate mismatch goes to a scratch folder, never to the output
  // folder where a real mismatch of raster_scene would leave its frames.
  const ScratchFolder scratch("golden-self-test");
  const std::string actual = scratch.Path("raster_scene.actual.png");
  const std::string diff = scratch.Path("raster_scene.diff.png");

  const testing::AssertionResult result =
      MatchesGoldenWritingTo(*frame, "raster_scene", scratch.Path("raster_scene"));
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("in 2 pixels; first at (3, 4)"), std::string::npos) << message;
  const auto written = ReadPng(actual);
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(SameFrame(*written, *frame));
  const auto marks = ReadPng(diff);
  ASSERT_TRUE(marks.has_value());
  EXPECT_EQ((*marks)[4 * kScreenWidth + 3], 12);
  EXPECT_EQ((*marks)[400 * kScreenWidth + 600], 12);
  EXPECT_NE((*marks)[0], 12);
}

TEST(MatchesGolden, MissingGoldenFailsWithHowToCreateIt) {
  if (Updating()) GTEST_SKIP() << "would create the missing frame";
  auto frame = std::make_unique<Framebuffer>();
  const ScratchFolder scratch("golden-self-test");
  const testing::AssertionResult result =
      MatchesGoldenWritingTo(*frame, "no_such_frame", scratch.Path("no_such_frame"));
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("EBSIM_UPDATE_GOLDEN=1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(GoldenPath("no_such_frame")));
  EXPECT_TRUE(std::filesystem::exists(scratch.Path("no_such_frame.actual.png")))
      << "this run's frame, to look at";
}

}  // namespace
}  // namespace ebsim
