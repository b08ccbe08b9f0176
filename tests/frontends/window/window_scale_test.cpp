#include "frontends/window/window_scale.h"

#include <gtest/gtest.h>

namespace ebsim {
namespace {

struct OpeningCase {
  const char* what;
  int requested, width_px, height_px;
  int width, height, scale;
  bool reduced;
};

TEST(OpeningWindowSize, TheFactorAskedForWhereItFitsElseTheLargestThatFits) {
  const OpeningCase cases[] = {
      {"exactly one screen", 0, 640, 480, 640, 480, 1, false},
      {"a full HD desktop less its panel", 0, 1920, 1040, 1280, 960, 2, false},
      {"4K", 0, 3840, 2160, 2560, 1920, 4, false},
      {"the height decides", 0, 2560, 959, 640, 480, 1, false},
      {"the width decides", 0, 1279, 1440, 640, 480, 1, false},
      {"asked for 1 on a large display", 1, 3840, 2160, 640, 480, 1, false},
      {"asked for what just fits", 2, 1280, 960, 1280, 960, 2, false},
      {"asked for 2 on a 1366 x 768 screen less panel and title bar", 2, 1366, 712, 640, 480, 1,
       true},
      {"asked for 3 where 2 fit", 3, 1920, 1040, 1280, 960, 2, true},
      {"asked for far more than fits", 1000, 3840, 2160, 2560, 1920, 4, true},
      {"a display narrower than one screen: the largest 4:3 inside", 0, 320, 240, 320, 240, 0,
       false},
      {"a display lower than one screen", 0, 800, 450, 600, 450, 0, false},
      {"asked for 1 on a display smaller than one screen", 1, 480, 800, 480, 360, 0, true},
      {"nothing known of the display", 0, 0, 0, 640, 480, 1, false},
      {"nothing known, a factor asked for", 3, 0, 0, 1920, 1440, 3, false},
  };
  for (const OpeningCase& c : cases) {
    const WindowSize size = OpeningWindowSize(c.requested, c.width_px, c.height_px);
    EXPECT_EQ(size.width_px, c.width) << c.what;
    EXPECT_EQ(size.height_px, c.height) << c.what;
    EXPECT_EQ(size.scale, c.scale) << c.what;
    EXPECT_EQ(size.reduced, c.reduced) << c.what;
    if (c.width_px > 0) {
      EXPECT_LE(size.width_px, c.width_px) << c.what;
      EXPECT_LE(size.height_px, c.height_px) << c.what;
    }
  }
}

struct PixelCase {
  const char* what;
  int x_px, y_px, width_px, height_px;
  Scaling scaling;
  bool onSurface;
  int x, y;
};

constexpr Scaling kFill = Scaling::kFill, kWhole = Scaling::kWholeNumbers;

TEST(SurfacePixelAt, MapsBackThroughTheFactorAndTheBorder) {
  const PixelCase cases[] = {
      {"scale 1, top left", 0, 0, 640, 480, kWhole, true, 0, 0},
      {"scale 1, bottom right", 639, 479, 640, 480, kWhole, true, 639, 479},
      {"scale 2, the four window pixels of one surface pixel", 1045, 687, 1280, 960, kWhole, true,
       522, 343},
      {"scale 2, its other corner", 1044, 686, 1280, 960, kWhole, true, 522, 343},
      // 1500 x 1000 at whole numbers: scale 2, a border of 110 left and right, 20 above and below.
      {"scale 2 with a border, first pixel", 110, 20, 1500, 1000, kWhole, true, 0, 0},
      {"the border left of it", 109, 20, 1500, 1000, kWhole, false, 0, 0},
      {"the border above it", 110, 19, 1500, 1000, kWhole, false, 0, 0},
      {"last pixel", 1389, 979, 1500, 1000, kWhole, true, 639, 479},
      {"the border right of it", 1390, 979, 1500, 1000, kWhole, false, 0, 0},
      {"the border below it", 1389, 980, 1500, 1000, kWhole, false, 0, 0},
      {"a palette button through the border", 110 + 2 * 530 + 1, 20 + 2 * 343, 1500, 1000, kWhole,
       true, 530, 343},
      {"outside the drawing area", -1, 5, 640, 480, kWhole, false, 0, 0},
      {"beyond the drawing area", 640, 5, 640, 480, kWhole, false, 0, 0},
      // Filling 1024 x 768 at 1.6: surface pixel x covers window pixels 1.6 x to 1.6 (x + 1).
      {"1.6, top left", 0, 0, 1024, 768, kFill, true, 0, 0},
      {"1.6, palette button 3", 869, 550, 1024, 768, kFill, true, 543, 343},
      {"1.6, bottom right", 1023, 767, 1024, 768, kFill, true, 639, 479},
      // 1366 x 768: the height decides (1.6), a border of 171 left and right.
      {"a wide display's left border", 170, 300, 1366, 768, kFill, false, 0, 0},
      {"its first column", 171, 300, 1366, 768, kFill, true, 0, 187},
      {"its last column", 171 + 1023, 300, 1366, 768, kFill, true, 639, 187},
      {"its right border", 171 + 1024, 300, 1366, 768, kFill, false, 0, 0},
      // 1000 x 1000: the width decides (1.5625), 125 rows of border above and below.
      {"a tall window's top border", 500, 124, 1000, 1000, kFill, false, 0, 0},
      {"its first row", 500, 125, 1000, 1000, kFill, true, 320, 0},
  };
  for (const PixelCase& c : cases) {
    const auto point =
        SurfacePixelAt(PlaceSurface(c.width_px, c.height_px, c.scaling), c.x_px, c.y_px);
    ASSERT_EQ(point.has_value(), c.onSurface) << c.what;
    if (!point) continue;
    EXPECT_EQ(point->x, c.x) << c.what;
    EXPECT_EQ(point->y, c.y) << c.what;
  }
}

struct PlaceCase {
  const char* what;
  int width_px, height_px;
  Scaling scaling;
  bool keypad;
  AreaRect surface, keys;  // keys only with the keypad
  KeypadSide side;
};

[[nodiscard]] bool Overlap(const AreaRect& a, const AreaRect& b) {
  return a.left_px < b.left_px + b.width_px && b.left_px < a.left_px + a.width_px &&
         a.top_px < b.top_px + b.height_px && b.top_px < a.top_px + a.height_px;
}

constexpr KeypadSide kRight = KeypadSide::kRight, kBelow = KeypadSide::kBelow;

TEST(PlaceSurface, FillsAtAnyFactorOrAtWholeNumbersAndPutsTheKeypadBeside) {
  // clang-format off
  const PlaceCase cases[] = {
      {"whole numbers, centred", 1500, 1000, kWhole, false, {110, 20, 1280, 960}, {}, kRight},
      {"the odd pixel goes to the right", 641, 481, kWhole, false, {0, 0, 640, 480}, {}, kRight},
      {"smaller than one screen: scale 1", 320, 200, kWhole, false, {0, 0, 640, 480}, {}, kRight},
      {"filling 1500 x 1000", 1500, 1000, kFill, false, {83, 0, 1333, 1000}, {}, kRight},
      {"a projector of 1024 x 768", 1024, 768, kFill, false, {0, 0, 1024, 768}, {}, kRight},
      {"a browser-sized window", 1920, 950, kFill, false, {327, 0, 1266, 950}, {}, kRight},
      {"a tall window", 1000, 1000, kFill, false, {0, 125, 1000, 750}, {}, kRight},
      {"no area", 0, 0, kFill, false, {0, 0, 0, 0}, {}, kRight},
      {"keypad on 1920 x 1080", 1920, 1080, kFill, true, {60, 0, 1440, 1080},
       {1500, 0, 360, 1080}, kRight},
      {"keypad in a 640 x 480 window", 640, 480, kFill, true, {0, 48, 512, 384},
       {512, 48, 128, 384}, kRight},
      {"keypad on an upright tablet: under the surface", 768, 1024, kFill, true,
       {0, 128, 768, 576}, {0, 704, 768, 192}, kBelow},
      {"keypad on an upright phone", 390, 844, kFill, true, {0, 227, 390, 292},
       {0, 519, 390, 98}, kBelow},
      {"keypad at whole numbers that fit", 1700, 1000, kWhole, true, {50, 20, 1280, 960},
       {1330, 20, 320, 960}, kRight},
      {"keypad at whole numbers, larger under the surface", 1300, 1400, kWhole, true,
       {10, 60, 1280, 960}, {10, 1020, 1280, 320}, kBelow},
      {"keypad where no whole number fits: it fills", 640, 480, kWhole, true, {0, 48, 512, 384},
       {512, 48, 128, 384}, kRight},
  };
  // clang-format on
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SurfacePlacement place = PlaceSurface(c.width_px, c.height_px, c.scaling, c.keypad);
    EXPECT_EQ(place.surface.left_px, c.surface.left_px);
    EXPECT_EQ(place.surface.top_px, c.surface.top_px);
    EXPECT_EQ(place.surface.width_px, c.surface.width_px);
    EXPECT_EQ(place.surface.height_px, c.surface.height_px);
    ASSERT_EQ(place.keypad.has_value(), c.keypad);
    if (!place.keypad) continue;
    EXPECT_EQ(place.keypadSide, c.side);
    EXPECT_EQ(place.keypad->left_px, c.keys.left_px);
    EXPECT_EQ(place.keypad->top_px, c.keys.top_px);
    EXPECT_EQ(place.keypad->width_px, c.keys.width_px);
    EXPECT_EQ(place.keypad->height_px, c.keys.height_px);
    // Beside the surface, never over it, and inside the area.
    EXPECT_FALSE(Overlap(*place.keypad, place.surface));
    EXPECT_LE(place.keypad->left_px + place.keypad->width_px, c.width_px);
    EXPECT_LE(place.keypad->top_px + place.keypad->height_px, c.height_px);
  }
}

TEST(KeypadKeyAt, GivesTheKeysAKeyboardSendsAndNothingBetweenThem) {
  // 1920 x 1080 with the keypad: factor 2.25, the strip from x 1500.
  const SurfacePlacement place = PlaceSurface(1920, 1080, kFill, true);
  const auto at = [&](double x, double y) {
    return KeypadKeyAt(place, 1500 + static_cast<int>(x * 2.25), static_cast<int>(y * 2.25));
  };
  EXPECT_EQ(at(28, 40), "7");
  EXPECT_EQ(at(130, 40), "9");
  EXPECT_EQ(at(28, 275), "0");
  EXPECT_EQ(at(80, 275), ".");
  EXPECT_EQ(at(130, 275), "-");
  EXPECT_EQ(at(28, 350), "e");
  EXPECT_EQ(at(80, 350), "\b");
  EXPECT_EQ(at(130, 350), "\x1b");
  EXPECT_EQ(at(10, 440), "\r");
  EXPECT_EQ(at(150, 440), "\r");
  EXPECT_EQ(at(54, 40), "") << "between two keys";
  EXPECT_EQ(at(28, 80), "") << "between two rows";
  EXPECT_EQ(KeypadKeyAt(place, 1000, 500), "") << "the surface is no key";
  EXPECT_EQ(KeypadKeyAt(PlaceSurface(1920, 1080, kFill, false), 1800, 100), "")
      << "no keypad shown";

  // 768 x 1024 upright: factor 1.2, the strip under the surface from y 704.
  const SurfacePlacement upright = PlaceSurface(768, 1024, kFill, true);
  const auto under = [&](double x, double y) {
    return KeypadKeyAt(upright, static_cast<int>(x * 1.2), 704 + static_cast<int>(y * 1.2));
  };
  EXPECT_EQ(under(40, 40), "1");
  EXPECT_EQ(under(600, 40), "8");
  EXPECT_EQ(under(120, 120), "0");
  EXPECT_EQ(under(600, 120), "\r");
  EXPECT_EQ(under(80, 40), "") << "between two keys";
}

}  // namespace
}  // namespace ebsim
