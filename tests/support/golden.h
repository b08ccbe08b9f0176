#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/raster/graphics.h"

namespace ebsim {

// Compares the frame index by index with tests/golden/<name>.png.
//
// On a mismatch the result gives the number of differing pixels and the first
// of them, and <name>.actual.png and <name>.diff.png are written to the test
// output folder (differences in light red over a grey silhouette of the golden
// frame). With EBSIM_UPDATE_GOLDEN=1 in the environment the golden frame is
// written instead and the comparison passes; a normal run never writes it. A
// missing golden frame fails with the command that creates it. `name` may
// contain '/' to group frames in subfolders.
[[nodiscard]] testing::AssertionResult MatchesGolden(const Framebuffer& frame,
                                                     const std::string& name);

// MatchesGolden with the frames of a mismatch written to `outputStem`.actual.png
// and `outputStem`.diff.png instead: for a test of the comparison itself, whose
// deliberate mismatch must not look like a real one in the output folder.
[[nodiscard]] testing::AssertionResult MatchesGoldenWritingTo(const Framebuffer& frame,
                                                              const std::string& name,
                                                              const std::string& outputStem);

// EXPECT_TRUE(MatchesGolden(frame, name)).
void ExpectMatchesGolden(const Framebuffer& frame, const std::string& name);

// The path of the golden frame `name`.
[[nodiscard]] std::string GoldenPath(const std::string& name);

}  // namespace ebsim
