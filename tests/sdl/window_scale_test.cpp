#include "platform/sdl/window_scale.h"

#include <gtest/gtest.h>

namespace ebsim {
namespace {

struct ScaleCase {
  const char* what;
  int requested, width_px, height_px;
  int expected;
};

TEST(WindowScale, LargestIntegerScaleThatFitsUnlessOneIsAskedFor) {
  const ScaleCase cases[] = {
      {"exactly one screen", 0, 640, 480, 1},
      {"a full HD desktop less its panel", 0, 1920, 1040, 2},
      {"4K", 0, 3840, 2160, 4},
      {"the height decides", 0, 2560, 959, 1},
      {"the width decides", 0, 1279, 1440, 1},
      {"a display smaller than one screen still gets scale 1", 0, 320, 200, 1},
      {"no usable area", 0, 0, 0, 1},
      {"asked for 1 on a large display", 1, 3840, 2160, 1},
      {"asked for more than fits", 3, 640, 480, 3},
  };
  for (const ScaleCase& c : cases)
    EXPECT_EQ(WindowScale(c.requested, c.width_px, c.height_px), c.expected) << c.what;
}

}  // namespace
}  // namespace ebsim
