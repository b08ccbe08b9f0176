/*
 * Compares two frames index by index and words the outcome as a test result.
 */
#include "support/same_frame.h"

namespace ebsim {

FrameDifference CompareFrames(const Framebuffer& expected, const Framebuffer& actual) {
  FrameDifference difference;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    // The count is still 0 only at the first mismatch, so the lowest index is kept. With equal
    // frames `first` stays 0 and means nothing, so callers check the count before using it.
    if (difference.count == 0) difference.first = i;
    ++difference.count;
  }
  return difference;
}

testing::AssertionResult SameFrame(const Framebuffer& actual, const Framebuffer& expected) {
  const FrameDifference difference = CompareFrames(expected, actual);
  if (difference.count == 0) return testing::AssertionSuccess() << "the frames are the same";
  const std::size_t x = difference.first % kScreenWidth;
  const std::size_t y = difference.first / kScreenWidth;
  return testing::AssertionFailure()
         << "the frames differ in " << difference.count << " pixels; the first at (" << x << ", "
         << y << ") is " << int{actual[difference.first]} << ", expected "
         << int{expected[difference.first]};
}

}  // namespace ebsim
