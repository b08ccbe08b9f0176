#include "frontends/window/window_scale.h"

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

struct PixelCase {
  const char* what;
  int x_px, y_px, width_px, height_px;
  bool onSurface;
  int x, y;
};

TEST(SurfacePixelAt, MapsBackThroughTheScaleAndTheBorder) {
  const PixelCase cases[] = {
      {"scale 1, top left", 0, 0, 640, 480, true, 0, 0},
      {"scale 1, bottom right", 639, 479, 640, 480, true, 639, 479},
      {"scale 2, the four window pixels of one surface pixel", 1045, 687, 1280, 960, true, 522,
       343},
      {"scale 2, its other corner", 1044, 686, 1280, 960, true, 522, 343},
      // 1500 x 1000: scale 2, a border of 110 left and right, 20 above and below.
      {"scale 2 with a border, first pixel", 110, 20, 1500, 1000, true, 0, 0},
      {"the border left of it", 109, 20, 1500, 1000, false, 0, 0},
      {"the border above it", 110, 19, 1500, 1000, false, 0, 0},
      {"last pixel", 1389, 979, 1500, 1000, true, 639, 479},
      {"the border right of it", 1390, 979, 1500, 1000, false, 0, 0},
      {"the border below it", 1389, 980, 1500, 1000, false, 0, 0},
      {"a palette button through the border", 110 + 2 * 530 + 1, 20 + 2 * 343, 1500, 1000, true,
       530, 343},
      {"outside the drawing area", -1, 5, 640, 480, false, 0, 0},
      {"beyond the drawing area", 640, 5, 640, 480, false, 0, 0},
  };
  for (const PixelCase& c : cases) {
    const auto point = SurfacePixelAt(c.x_px, c.y_px, c.width_px, c.height_px);
    ASSERT_EQ(point.has_value(), c.onSurface) << c.what;
    if (!point) continue;
    EXPECT_EQ(point->x, c.x) << c.what;
    EXPECT_EQ(point->y, c.y) << c.what;
  }
}

TEST(PlaceSurface, CentresTheLargestIntegerScale) {
  const SurfacePlacement place = PlaceSurface(1500, 1000);
  EXPECT_EQ(place.scale, 2);
  EXPECT_EQ(place.left_px, 110);
  EXPECT_EQ(place.top_px, 20);
  const SurfacePlacement odd = PlaceSurface(641, 481);
  EXPECT_EQ(odd.scale, 1);
  EXPECT_EQ(odd.left_px, 0) << "the odd pixel goes to the right";
  EXPECT_EQ(odd.top_px, 0);
}

}  // namespace
}  // namespace ebsim
