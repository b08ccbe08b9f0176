#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "core/raster/graphics.h"

namespace ebsim {

// Where two frames differ: how many pixels, and the first of them in reading
// order (its index in the framebuffer).
struct FrameDifference {
  std::size_t count = 0;
  std::size_t first = 0;
};
[[nodiscard]] FrameDifference CompareFrames(const Framebuffer& expected, const Framebuffer& actual);

// EXPECT_TRUE(SameFrame(actual, expected)): the whole frames pixel by pixel.
// A mismatch says how many pixels differ and names the first, at (x, y), with
// both colours, instead of printing the 307,200 bytes of each.
[[nodiscard]] testing::AssertionResult SameFrame(const Framebuffer& actual,
                                                 const Framebuffer& expected);

}  // namespace ebsim
