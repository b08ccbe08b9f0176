#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/program_error.h"
#include "services/png_file.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

constexpr std::uint8_t kDiffMarkColour = 12;  // light red
constexpr std::uint8_t kDiffInkColour = 8;    // dark grey: golden pixels other than black
constexpr std::uint8_t kDiffPaperColour = 0;

[[nodiscard]] bool UpdateRequested() {
  const char* value = std::getenv("EBSIM_UPDATE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

// Writes the frame, creating its folder; the reason when that fails.
[[nodiscard]] std::string WriteFrame(const Framebuffer& frame, const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  try {
    WritePng(frame, path);
  } catch (const ProgramError& error) {
    return error.what();
  }
  return "";
}

[[nodiscard]] std::string CurrentTestName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "*";
  return std::string(info->test_suite_name()) + "." + info->name();
}

[[nodiscard]] std::string HowToCreate() {
  return "EBSIM_UPDATE_GOLDEN=1 <test program> --gtest_filter=" + CurrentTestName() +
         " (then look at the PNG before committing it)";
}

[[nodiscard]] std::unique_ptr<Framebuffer> DiffImage(const Framebuffer& expected,
                                                     const Framebuffer& actual) {
  auto diff = std::make_unique<Framebuffer>();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (expected[i] != actual[i]) {
      (*diff)[i] = kDiffMarkColour;
    } else {
      (*diff)[i] = expected[i] == 0 ? kDiffPaperColour : kDiffInkColour;
    }
  }
  return diff;
}

}  // namespace

std::string GoldenPath(const std::string& name) {
  return std::string(EBSIM_GOLDEN_DIR) + "/" + name + ".png";
}

testing::AssertionResult MatchesGolden(const Framebuffer& frame, const std::string& name) {
  return MatchesGoldenWritingTo(frame, name, std::string(EBSIM_TEST_OUTPUT_DIR) + "/" + name);
}

testing::AssertionResult MatchesGoldenWritingTo(const Framebuffer& frame, const std::string& name,
                                                const std::string& outputStem) {
  const std::string path = GoldenPath(name);
  const auto outputPath = [&outputStem](const std::string& suffix) { return outputStem + suffix; };
  if (UpdateRequested()) {
    const std::string failure = WriteFrame(frame, path);
    if (!failure.empty()) return testing::AssertionFailure() << failure;
    return testing::AssertionSuccess() << "golden frame written: " << path;
  }

  std::string whyNot;
  const std::optional<Framebuffer> golden = ReadPng(path, &whyNot);
  if (!golden) {
    const std::string actualPath = outputPath(".actual.png");
    const std::string failure = WriteFrame(frame, actualPath);
    return testing::AssertionFailure()
           << "no usable golden frame '" << name << "': " << whyNot << "\n  create it with "
           << HowToCreate() << "\n  this run's frame: " << (failure.empty() ? actualPath : failure);
  }

  const FrameDifference difference = CompareFrames(*golden, frame);
  if (difference.count == 0) return testing::AssertionSuccess();
  const std::string actualPath = outputPath(".actual.png");
  const std::string diffPath = outputPath(".diff.png");
  const std::string actualFailure = WriteFrame(frame, actualPath);
  const std::string diffFailure = WriteFrame(*DiffImage(*golden, frame), diffPath);
  const std::size_t x = difference.first % kScreenWidth;
  const std::size_t y = difference.first / kScreenWidth;
  return testing::AssertionFailure()
         << "frame differs from golden '" << name << "' in " << difference.count
         << " pixels; first at (" << x << ", " << y << "): golden "
         << int{(*golden)[difference.first]} << ", actual " << int{frame[difference.first]}
         << "\n  actual: " << (actualFailure.empty() ? actualPath : actualFailure)
         << "\n  diff:   " << (diffFailure.empty() ? diffPath : diffFailure)
         << "\n  if the change is intended, regenerate with " << HowToCreate();
}

void ExpectMatchesGolden(const Framebuffer& frame, const std::string& name) {
  EXPECT_TRUE(MatchesGolden(frame, name)) << "golden frame " << name;
}

}  // namespace ebsim
