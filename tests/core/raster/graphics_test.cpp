#include "core/raster/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/program_error.h"
#include "support/golden.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A screen in mode 12, cleared to `background`, whole screen as viewport.
[[nodiscard]] std::unique_ptr<Graphics> OpenScreen(int background = 0) {
  auto graphics = std::make_unique<Graphics>();
  graphics->SetScreenMode(12);
  graphics->ClearScreen();
  if (background != 0) graphics->FillBox(0, 0, 639, 479, PaletteIndexOf(background));
  return graphics;
}

[[nodiscard]] PixelSet PixelsOfColour(const Graphics& graphics, int colour) {
  PixelSet found;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (graphics.At(x, y) == colour) found.insert({x, y});
    }
  }
  return found;
}

[[nodiscard]] PixelSet Shifted(const PixelSet& offsets, int cx, int cy) {
  PixelSet pixels;
  for (const auto& [u, v] : offsets) pixels.insert({cx + u, cy + v});
  return pixels;
}

// Pixels outside the viewport whose colour differs between the two frames.
[[nodiscard]] int ChangedOutside(const Framebuffer& before, const Graphics& after) {
  const Viewport& vp = after.viewport();
  int changed = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= vp.vpLeft && x <= vp.vpRight && y >= vp.vpTop && y <= vp.vpBottom;
      const auto index = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
      if (!inside && before[index] != after.pixels()[index]) ++changed;
    }
  }
  return changed;
}

[[nodiscard]] int ErrorCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramError& error) {
    return error.code();
  }
  return 0;
}

// --- Screen mode and clearing --------------------------------------------

TEST(ScreenMode, OnlyModeTwelveOpensTheSurface) {
  Graphics graphics;
  for (const int mode : {0, 9, 11, 13, -12}) {
    EXPECT_EQ(ErrorCodeOf([&] { graphics.SetScreenMode(mode); }), kInvalidArgument) << mode;
    EXPECT_FALSE(graphics.screenOpen()) << mode;
  }
  graphics.SetScreenMode(12);
  EXPECT_TRUE(graphics.screenOpen());
}

TEST(ScreenMode, SettingItAgainResetsViewportAndWorldWindow) {
  auto graphics = OpenScreen();
  graphics->SetViewport(10, 10, 100, 100);
  graphics->SetWorldWindow(0, 0, 1, 1, YAxis::kUp);
  graphics->SetScreenMode(12);
  EXPECT_EQ(graphics->viewport().vpLeft, 0);
  EXPECT_EQ(graphics->viewport().vpBottom, 479);
  EXPECT_EQ(graphics->viewport().vpWidth, 640);
  EXPECT_FALSE(graphics->world().enabled);
}

TEST(ClearScreen, BlanksOnlyTheViewportAndHomesTheTextPosition) {
  auto graphics = OpenScreen(9);
  graphics->SetViewport(100, 50, 199, 149);
  graphics->textPosition() = {12, 7};
  graphics->ClearScreen();
  EXPECT_EQ(graphics->At(100, 50), 0);
  EXPECT_EQ(graphics->At(199, 149), 0);
  EXPECT_EQ(graphics->At(99, 50), 9);
  EXPECT_EQ(graphics->At(200, 149), 9);
  EXPECT_EQ(graphics->At(100, 49), 9);
  EXPECT_EQ(graphics->At(199, 150), 9);
  EXPECT_EQ(PixelsOfColour(*graphics, 0).size(), 100U * 100U);
  EXPECT_EQ(graphics->textPosition().column, 0);
  EXPECT_EQ(graphics->textPosition().row, 0);
}

// --- Viewports -----------------------------------------------------------

TEST(SetViewport, FillsTheRectangleAndFramesItOnePixelOutside) {
  auto graphics = OpenScreen();
  graphics->SetViewport(520, 5, 620, 105, PaletteIndex::kLightGrey, PaletteIndex::kWhite);
  const Viewport& vp = graphics->viewport();
  EXPECT_EQ(vp.vpWidth, 101);
  EXPECT_EQ(vp.vpHeight, 101);
  PixelSet frame;
  for (int x = 519; x <= 621; ++x) frame.insert({x, 4}), frame.insert({x, 106});
  for (int y = 4; y <= 106; ++y) frame.insert({519, y}), frame.insert({621, y});
  EXPECT_EQ(PixelsOfColour(*graphics, 15), frame);
  EXPECT_EQ(PixelsOfColour(*graphics, 7).size(), 101U * 101U);
  EXPECT_EQ(graphics->At(520, 5), 7);
  EXPECT_EQ(graphics->At(620, 105), 7);
}

TEST(SetViewport, LaterDrawingIsRelativeToItAndClippedInsideTheFrame) {
  auto graphics = OpenScreen();
  graphics->SetViewport(520, 5, 620, 105, PaletteIndex::kLightGrey, PaletteIndex::kWhite);
  graphics->DrawLine(0, 0, 200, 0, PaletteIndex::kRed);
  PixelSet row;
  for (int x = 520; x <= 620; ++x) row.insert({x, 5});
  EXPECT_EQ(PixelsOfColour(*graphics, 4), row);
  EXPECT_EQ(graphics->At(519, 5), 15);
  EXPECT_EQ(graphics->At(621, 5), 15);
}

TEST(SetViewport, FrameSidesOffTheScreenAreLeftOut) {
  struct Case {
    int x1, y1, x2, y2;
    PixelSet expected;
  };
  const auto row = [](int y, int from, int to) {
    PixelSet pixels;
    for (int x = from; x <= to; ++x) pixels.insert({x, y});
    return pixels;
  };
  const auto column = [](int x, int from, int to) {
    PixelSet pixels;
    for (int y = from; y <= to; ++y) pixels.insert({x, y});
    return pixels;
  };
  PixelSet corner = row(51, 0, 51);
  corner.merge(column(51, 0, 51));
  const std::vector<Case> cases = {
      {0, 0, 639, 100, row(101, 0, 639)},
      {0, 379, 639, 479, row(378, 0, 639)},
      {0, 0, 50, 50, corner},
      {0, 0, 639, 479, {}},
  };
  for (const Case& c : cases) {
    auto graphics = OpenScreen();
    graphics->SetViewport(c.x1, c.y1, c.x2, c.y2, std::nullopt, PaletteIndex::kWhite);
    EXPECT_EQ(PixelsOfColour(*graphics, 15), c.expected)
        << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
}

TEST(SetViewport, CornersMayComeInAnyOrder) {
  auto graphics = OpenScreen();
  graphics->SetViewport(620, 105, 520, 5, PaletteIndex::kLightGrey);
  const Viewport& vp = graphics->viewport();
  EXPECT_EQ(vp.vpLeft, 520);
  EXPECT_EQ(vp.vpTop, 5);
  EXPECT_EQ(vp.vpRight, 620);
  EXPECT_EQ(vp.vpBottom, 105);
  EXPECT_EQ(PixelsOfColour(*graphics, 7).size(), 101U * 101U);
}

TEST(SetViewport, EmptyOrOffScreenRectangleIsAnErrorAndChangesNothing) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {10, 10, 10, 20}, {10, 10, 20, 10}, {-1, 0, 10, 10},    {0, -1, 10, 10},
      {0, 0, 640, 10},  {0, 0, 10, 480},  {700, 10, 639, 20}, {-40000, 0, 40000, 10},
  };
  for (const Case& c : cases) {
    auto graphics = OpenScreen();
    graphics->SetViewport(100, 100, 199, 199);
    EXPECT_EQ(ErrorCodeOf([&] {
                graphics->SetViewport(c.x1, c.y1, c.x2, c.y2, PaletteIndex::kRed,
                                      PaletteIndex::kRed);
              }),
              kInvalidArgument)
        << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    EXPECT_EQ(graphics->viewport().vpLeft, 100);
    EXPECT_EQ(graphics->viewport().vpWidth, 100);
    EXPECT_TRUE(PixelsOfColour(*graphics, 4).empty());
  }
}

TEST(SetViewport, RecomputesTheScalesOfAnEnabledWorldWindow) {
  auto graphics = OpenScreen();
  graphics->SetWorldWindow(0, 0, 10, 10, YAxis::kUp);
  EXPECT_FLOAT_EQ(graphics->world().xScale, 64.0F);
  graphics->SetViewport(0, 0, 99, 49);
  EXPECT_TRUE(graphics->world().enabled);
  EXPECT_EQ(graphics->world().xScale, 10.0F);
  EXPECT_EQ(graphics->world().yScale, 5.0F);
  graphics->ResetViewport();
  EXPECT_EQ(graphics->world().xScale, 64.0F);
  EXPECT_EQ(graphics->world().yScale, 48.0F);
}

TEST(RestoreView, PutsBackViewportAndWorldWindowWithoutDrawing) {
  auto graphics = OpenScreen();
  graphics->SetViewport(520, 5, 620, 105, std::nullopt, PaletteIndex::kWhite);
  graphics->SetWorldWindow(-2.1F, -2.1F, 2.1F, 2.1F, YAxis::kUp);
  const Graphics::View kept = graphics->view();
  const Graphics::MappedPixel mapped = graphics->MapToPixel(0.3F, -1.7F);
  graphics->ResetViewport();
  graphics->SetWorldWindow(0, 0, 639, 479, YAxis::kDown);
  graphics->FillBox(0, 0, 639, 479, PaletteIndex::kBlue);
  const Framebuffer before = graphics->pixels();
  graphics->RestoreView(kept);
  EXPECT_TRUE(SameFrame(graphics->pixels(), before));  // no frame drawn
  EXPECT_EQ(graphics->viewport().vpLeft, 520);
  EXPECT_EQ(graphics->viewport().vpBottom, 105);
  EXPECT_EQ(graphics->viewport().vpWidth, 101);
  EXPECT_EQ(graphics->world().xScale, kept.world.xScale);
  EXPECT_EQ(graphics->world().yScale, kept.world.yScale);
  EXPECT_FALSE(graphics->world().yDown);
  const Graphics::MappedPixel again = graphics->MapToPixel(0.3F, -1.7F);
  EXPECT_EQ(again.x, mapped.x);
  EXPECT_EQ(again.y, mapped.y);
}

// --- World windows and the mapping ---------------------------------------

TEST(SetWorldWindow, OrdinaryFormOnOddPixelCountsRoundsHalvesToEven) {
  auto graphics = OpenScreen();
  graphics->SetViewport(520, 5, 620, 105, PaletteIndex::kLightGrey, PaletteIndex::kWhite);
  graphics->SetWorldWindow(-1, -1, 1, 1, YAxis::kUp);
  EXPECT_EQ(graphics->world().xScale, 50.5F);
  EXPECT_EQ(graphics->world().yScale, 50.5F);
  struct Case {
    float x, y;
    long long px, py;
  };
  const Case cases[] = {
      {0, 0, 570, 55}, {-1, 1, 520, 5}, {1, 0, 621, 55}, {0, -1, 570, 106}, {-1, -1, 520, 106},
  };
  for (const Case& c : cases) {
    const Graphics::MappedPixel p = graphics->MapToPixel(c.x, c.y);
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.x, c.px) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.py) << c.x << "," << c.y;
  }
  // The window's right and bottom edges lie on the frame and are not drawn.
  graphics->SetPixel(1, 0, PaletteIndex::kRed);
  graphics->SetPixel(0, -1, PaletteIndex::kRed);
  EXPECT_TRUE(PixelsOfColour(*graphics, 4).empty());
  EXPECT_EQ(graphics->At(621, 55), 15);
  EXPECT_EQ(graphics->At(570, 106), 15);
}

TEST(SetWorldWindow, ScreenFormOverTheWholeScreenSkipsTheMiddleColumnAndRow) {
  auto graphics = OpenScreen();
  graphics->ResetViewport();
  graphics->SetWorldWindow(0, 0, 639, 479, YAxis::kDown);
  for (int x = 0; x <= 319; ++x) EXPECT_EQ(graphics->MapToPixel(static_cast<float>(x), 0).x, x);
  for (int y = 0; y <= 239; ++y) EXPECT_EQ(graphics->MapToPixel(0, static_cast<float>(y)).y, y);
  EXPECT_EQ(graphics->MapToPixel(320, 0).x, 321);
  EXPECT_EQ(graphics->MapToPixel(639, 0).x, 640);
  EXPECT_EQ(graphics->MapToPixel(0, 240).y, 241);
  EXPECT_EQ(graphics->MapToPixel(0, 479).y, 480);
  for (int x = 0; x <= 639; ++x) graphics->SetPixel(static_cast<float>(x), 10, PaletteIndex::kRed);
  EXPECT_EQ(graphics->At(320, 10), 0);
  EXPECT_EQ(PixelsOfColour(*graphics, 4).size(), 639U);
}

TEST(SetWorldWindow, CornersAreSortedAndZeroExtentIsAnError) {
  auto graphics = OpenScreen();
  graphics->SetWorldWindow(5, 0, -5, 10, YAxis::kUp);
  const WorldWindow swapped = graphics->world();
  graphics->SetWorldWindow(-5, 0, 5, 10, YAxis::kUp);
  const WorldWindow& sorted = graphics->world();
  EXPECT_EQ(swapped.wxMin, sorted.wxMin);
  EXPECT_EQ(swapped.wxMax, sorted.wxMax);
  EXPECT_EQ(swapped.wyMin, sorted.wyMin);
  EXPECT_EQ(swapped.wyMax, sorted.wyMax);
  EXPECT_EQ(swapped.xScale, sorted.xScale);
  EXPECT_EQ(sorted.wxMin, -5.0F);
  EXPECT_EQ(sorted.xScale, 64.0F);

  EXPECT_EQ(ErrorCodeOf([&] { graphics->SetWorldWindow(2, 0, 2, 10, YAxis::kDown); }),
            kInvalidArgument);
  EXPECT_EQ(ErrorCodeOf([&] { graphics->SetWorldWindow(0, 3, 10, 3, YAxis::kDown); }),
            kInvalidArgument);
  EXPECT_EQ(graphics->world().wxMin, -5.0F);
  EXPECT_FALSE(graphics->world().yDown);
}

TEST(MapToPixel, WithoutWorldWindowOffsetsAreRoundedHalfToEven) {
  auto graphics = OpenScreen();
  graphics->SetViewport(100, 200, 300, 400);
  struct Case {
    float x, y;
    long long px, py;
  };
  const Case cases[] = {
      {0, 0, 100, 200},        {0.5F, 1.5F, 100, 202}, {2.5F, -0.5F, 102, 200},
      {-1.5F, 3.49F, 98, 203}, {10.51F, 0, 111, 200},
  };
  for (const Case& c : cases) {
    const Graphics::MappedPixel p = graphics->MapToPixel(c.x, c.y);
    EXPECT_EQ(p.x, c.px) << c.x;
    EXPECT_EQ(p.y, c.py) << c.y;
  }
}

TEST(MapToPixel, ProductIsFormedBeyondSinglePrecisionAndRoundedOnce) {
  // 1/7 * 17.5 is 2.5000001 exactly, but 2.5 in single precision, whose half
  // would go to the even 2.
  auto graphics = OpenScreen();
  graphics->SetWorldWindow(0, 0, 256.0F / 7.0F, 1, YAxis::kDown);
  ASSERT_EQ(graphics->world().xScale, 17.5F);
  EXPECT_EQ(graphics->MapToPixel(1.0F / 7.0F, 0).x, 3);
}

TEST(MapToPixel, PointsBeyondAnyPixelAreInvalid) {
  auto graphics = OpenScreen();
  for (const float bad : {kNaN, kInf, -kInf, 1e30F, -1e30F}) {
    EXPECT_FALSE(graphics->MapToPixel(bad, 0).valid) << bad;
    EXPECT_FALSE(graphics->MapToPixel(0, bad).valid) << bad;
  }
  EXPECT_TRUE(graphics->MapToPixel(-1e6F, 1e6F).valid);
}

// --- Lines ---------------------------------------------------------------

TEST(DrawLine, CoversTheBresenhamPixelsWalkingFromTheSmallerX) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    PixelSet expected;
  };
  const Case cases[] = {
      {"tie steps the minor axis", 10, 10, 12, 11, {{10, 10}, {11, 11}, {12, 11}}},
      {"same line given backwards", 12, 11, 10, 10, {{10, 10}, {11, 11}, {12, 11}}},
      {"steep, downwards", 10, 10, 11, 12, {{10, 10}, {11, 11}, {11, 12}}},
      {"steep, upwards", 11, 10, 10, 12, {{10, 12}, {11, 11}, {11, 10}}},
      {"rising shallow", 10, 11, 12, 10, {{10, 11}, {11, 10}, {12, 10}}},
      {"shallow five", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"diagonal", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"vertical", 4, 7, 4, 4, {{4, 4}, {4, 5}, {4, 6}, {4, 7}}},
      {"horizontal", 7, 2, 4, 2, {{4, 2}, {5, 2}, {6, 2}, {7, 2}}},
      {"one point", 9, 9, 9, 9, {{9, 9}}},
  };
  for (const Case& c : cases) {
    auto graphics = OpenScreen();
    graphics->DrawLine(c.x1, c.y1, c.x2, c.y2, PaletteIndex::kRed);
    EXPECT_EQ(PixelsOfColour(*graphics, 4), c.expected) << c.name;
  }
}

TEST(DrawLine, IsClippedToTheViewportEdges) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    PixelSet expected;
  };
  // Viewport (100, 100)-(109, 109); coordinates are offsets from its corner.
  const Case cases[] = {
      {"leaves to the right",
       5,
       3,
       50,
       3,
       {{105, 103}, {106, 103}, {107, 103}, {108, 103}, {109, 103}}},
      {"enters from the top-left", -3, -3, 2, 2, {{100, 100}, {101, 101}, {102, 102}}},
      {"crosses from bottom to top",
       2,
       20,
       2,
       -20,
       {{102, 100},
        {102, 101},
        {102, 102},
        {102, 103},
        {102, 104},
        {102, 105},
        {102, 106},
        {102, 107},
        {102, 108},
        {102, 109}}},
      {"wholly above", -5, -2, 20, -1, {}},
      {"wholly left", -5, 0, -1, 9, {}},
      {"passes the corner outside", 5, -7, 17, 5, {}},
      // From (95, 104) to (115, 109): the left edge is crossed at y = 105.25 -> 105 and
      // the right one at y = 107.5 -> 108 (half to even); (100, 105)-(109, 108) is drawn.
      {"slope clipped at both ends",
       -5,
       4,
       15,
       9,
       {{100, 105},
        {101, 105},
        {102, 106},
        {103, 106},
        {104, 106},
        {105, 107},
        {106, 107},
        {107, 107},
        {108, 108},
        {109, 108}}},
  };
  for (const Case& c : cases) {
    auto graphics = OpenScreen();
    graphics->SetViewport(100, 100, 109, 109);
    graphics->DrawLine(c.x1, c.y1, c.x2, c.y2, PaletteIndex::kRed);
    EXPECT_EQ(PixelsOfColour(*graphics, 4), c.expected) << c.name;
  }
}

TEST(DrawLine, NeverDrawsOutsideTheViewport) {
  auto graphics = OpenScreen(1);
  graphics->SetViewport(200, 150, 329, 259);
  const Framebuffer before = graphics->pixels();
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> coordinate(-3000, 3000);
  for (int i = 0; i < 2000; ++i) {
    graphics->DrawLine(coordinate(random), coordinate(random), coordinate(random),
                       coordinate(random), PaletteIndex::kRed);
  }
  EXPECT_EQ(ChangedOutside(before, *graphics), 0);
  EXPECT_FALSE(PixelsOfColour(*graphics, 4).empty());
}

// --- Boxes, pixels and colours -------------------------------------------

TEST(FillBox, FillsTheInclusiveRectangleClippedToTheViewport) {
  auto graphics = OpenScreen();
  graphics->SetViewport(10, 10, 19, 19);
  graphics->FillBox(7, 8, -4, 30,
                    PaletteIndex::kRed);  // columns 6..17, rows 18..40 before clipping
  PixelSet expected;
  for (int y = 18; y <= 19; ++y) {
    for (int x = 10; x <= 17; ++x) expected.insert({x, y});
  }
  EXPECT_EQ(PixelsOfColour(*graphics, 4), expected);
}

TEST(SetPixel, SetsOnlyPixelsInsideTheViewport) {
  auto graphics = OpenScreen();
  graphics->SetViewport(10, 10, 19, 19);
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{
           {0, 0}, {9, 9}, {-1, 0}, {10, 0}, {0, -1}, {0, 10}, {-0.5F, 8.5F}, {0, 9.5F}}) {
    graphics->SetPixel(x, y, PaletteIndex::kRed);
  }
  EXPECT_EQ(PixelsOfColour(*graphics, 4), (PixelSet{{10, 10}, {19, 19}, {10, 18}}));
}

TEST(Colour, OnlyTheLowFourBitsCount) {
  struct Case {
    int colour;
    std::uint8_t drawn;
  };
  const Case cases[] = {{16, 0}, {31, 15}, {-1, 15}, {7, 7}, {0x7FF4, 4}, {-32768, 0}};
  for (const Case& c : cases) {
    auto graphics = OpenScreen(9);
    const PaletteIndex colour = PaletteIndexOf(c.colour);
    graphics->SetPixel(1, 1, colour);
    graphics->DrawLine(3, 1, 5, 1, colour);
    graphics->FillBox(7, 1, 8, 2, colour);
    graphics->DrawCircle(20, 20, 3, colour);
    graphics->SetViewport(50, 50, 60, 60, colour, colour);
    for (const Pixel& p :
         {Pixel{1, 1}, Pixel{4, 1}, Pixel{8, 2}, Pixel{23, 20}, Pixel{55, 55}, Pixel{49, 49}}) {
      EXPECT_EQ(graphics->At(p.first, p.second), c.drawn) << c.colour;
    }
  }
}

// --- Circles -------------------------------------------------------------

TEST(DrawCircle, SmallRadiiGiveTheDigitalCircle) {
  const PixelSet four = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const PixelSet twelve = {{0, 2},  {0, -2},  {2, 0}, {-2, 0}, {1, 2},  {-1, 2},
                           {1, -2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
  const PixelSet sixteen = {{0, 3}, {0, -3}, {3, 0},  {-3, 0},  {1, 3}, {-1, 3}, {1, -3}, {-1, -3},
                            {3, 1}, {3, -1}, {-3, 1}, {-3, -1}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2}};
  struct Case {
    float radius;
    PixelSet offsets;
  };
  const Case cases[] = {
      {0, four},   {0.4F, four}, {-0.4F, four}, {1, four}, {1.5F, twelve},
      {2, twelve}, {3, sixteen}, {-0.6F, {}},   {-1, {}},  {-100, {}},
  };
  for (const Case& c : cases) {
    auto graphics = OpenScreen();
    graphics->DrawCircle(50, 40, c.radius, PaletteIndex::kRed);
    EXPECT_EQ(PixelsOfColour(*graphics, 4), Shifted(c.offsets, 50, 40)) << c.radius;
  }
}

TEST(DrawCircle, LargeRadiiAreDrawnUpToTheLimit) {
  struct Case {
    float radius;
    bool drawn;
  };
  const Case cases[] = {{6553, true},  {6553.4F, true}, {6553.5F, false}, {6554, false},
                        {1e9F, false}, {kInf, false},   {kNaN, false}};
  for (const Case& c : cases) {
    auto graphics = OpenScreen();
    // Centre far to the left: the arc of a 6553-pixel circle crosses the screen.
    graphics->DrawCircle(-6553 + 320, 240, c.radius, PaletteIndex::kRed);
    EXPECT_EQ(!PixelsOfColour(*graphics, 4).empty(), c.drawn) << c.radius;
    if (c.drawn) {
      EXPECT_EQ(graphics->At(320, 240), 4);
    }
  }
}

TEST(DrawCircle, PixelRadiusFollowsTheVerticalScale) {
  auto graphics = OpenScreen();
  graphics->SetViewport(0, 0, 199, 99);
  graphics->SetWorldWindow(0, 0, 10, 10, YAxis::kUp);    // 20 pixels per unit across, 10 down
  graphics->DrawCircle(5, 5, 0.2F, PaletteIndex::kRed);  // 2 pixels
  EXPECT_EQ(PixelsOfColour(*graphics, 4).size(), 12U);
  EXPECT_EQ(graphics->At(102, 50), 4);
  EXPECT_EQ(graphics->At(100, 48), 4);
}

TEST(DrawCircle, CentreOutsideTheViewportStillDrawsTheArcInside) {
  auto graphics = OpenScreen(1);
  graphics->SetViewport(100, 100, 199, 199);
  const Framebuffer before = graphics->pixels();
  graphics->DrawCircle(-5, 50, 10, PaletteIndex::kRed);
  EXPECT_EQ(ChangedOutside(before, *graphics), 0);
  EXPECT_EQ(graphics->At(105, 150), 4);  // the rightmost point of the outline
  EXPECT_FALSE(PixelsOfColour(*graphics, 4).empty());
}

// The digital circle of pixel radius r about (cx, cy) from its definition,
// v = round(sqrt(r^2 - u^2)) while u <= v, mirrored into all eight octants,
// cut to the rectangle.
[[nodiscard]] PixelSet DigitalCircleIn(int cx, int cy, int r, int left, int top, int right,
                                       int bottom) {
  PixelSet pixels;
  for (int u = 0;; ++u) {
    const int v = static_cast<int>(std::lround(std::sqrt(static_cast<double>(r * r - u * u))));
    if (u > v) break;
    for (const auto& [dx, dy] : {Pixel{u, v}, Pixel{v, u}}) {
      for (const int sx : {-1, 1}) {
        for (const int sy : {-1, 1}) {
          const int x = cx + sx * dx;
          const int y = cy + sy * dy;
          if (x >= left && x <= right && y >= top && y <= bottom) pixels.insert({x, y});
        }
      }
    }
  }
  return pixels;
}

TEST(DrawCircle, ClippedOutlineIsTheWholeOutlineCutToTheViewport) {
  struct Case {
    int cx, cy, r;
  };
  // In the viewport (100, 100)-(199, 199): wholly inside, cut by one or more
  // edges, a centre outside, and outlines around the whole viewport, just
  // reaching its corners or not (the farthest corner is 50 columns and rows
  // away from (150, 150)).
  const Case cases[] = {{150, 150, 3},  {150, 150, 49},   {150, 150, 50},    {150, 150, 60},
                        {150, 150, 70}, {150, 150, 71},   {150, 150, 72},    {150, 150, 80},
                        {100, 100, 30}, {-5, 150, 200},   {150, 2000, 1890}, {150, 2000, 1850},
                        {120, 180, 90}, {199, 100, 6553}, {40, 260, 130}};
  for (const Case& c : cases) {
    auto graphics = OpenScreen(1);
    graphics->SetViewport(100, 100, 199, 199);
    const Framebuffer before = graphics->pixels();
    graphics->DrawCircle(static_cast<float>(c.cx - 100), static_cast<float>(c.cy - 100),
                         static_cast<float>(c.r), PaletteIndex::kRed);
    EXPECT_EQ(ChangedOutside(before, *graphics), 0) << c.cx << "," << c.cy << " r " << c.r;
    EXPECT_EQ(PixelsOfColour(*graphics, 4), DigitalCircleIn(c.cx, c.cy, c.r, 100, 100, 199, 199))
        << c.cx << "," << c.cy << " r " << c.r;
  }
}

TEST(DrawCircle, OutlineKeepsAFourWayFillInside) {
  for (const int radius : {3, 7, 10, 25, 50, 120}) {
    auto graphics = OpenScreen();
    graphics->DrawCircle(320, 240, static_cast<float>(radius), PaletteIndex::kYellow);
    graphics->FloodFill(320, 240, PaletteIndex::kYellow, PaletteIndex::kYellow);
    for (const auto& [x, y] : PixelsOfColour(*graphics, 14)) {
      const double distance = std::hypot(x - 320, y - 240);
      ASSERT_LE(distance, radius + 0.5) << "radius " << radius << " at " << x << "," << y;
    }
    EXPECT_EQ(graphics->At(320 + radius - 1, 240), 14);
  }
}

// --- Flood fill ----------------------------------------------------------

TEST(FloodFill, RadiusZeroCircleHoldsOnlyTheCentre) {
  auto graphics = OpenScreen();
  graphics->DrawCircle(50, 40, 0, PaletteIndex::kYellow);
  graphics->FloodFill(50, 40, PaletteIndex::kYellow, PaletteIndex::kYellow);
  EXPECT_EQ(PixelsOfColour(*graphics, 14),
            Shifted({{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}, 50, 40));
}

TEST(FloodFill, SeedOnTheBorderColourOrOutsideTheViewportPaintsNothing) {
  auto graphics = OpenScreen();
  graphics->SetViewport(100, 100, 199, 199);
  graphics->DrawCircle(50, 50, 10, PaletteIndex::kYellow);
  const Framebuffer before = graphics->pixels();
  graphics->FloodFill(60, 50, PaletteIndex::kRed, PaletteIndex::kYellow);  // on the outline
  graphics->FloodFill(-1, 50, PaletteIndex::kRed,
                      PaletteIndex::kYellow);  // just left of the viewport
  graphics->FloodFill(50, 100, PaletteIndex::kRed, PaletteIndex::kYellow);  // just below it
  EXPECT_TRUE(SameFrame(graphics->pixels(), before));
}

TEST(FloodFill, FillsTheRegionUpToTheBorderAndTheViewportEdges) {
  auto graphics = OpenScreen();
  graphics->SetViewport(100, 100, 199, 199);
  // An L-shaped wall of colour 14 with an open side on the viewport's edge.
  graphics->DrawLine(20, 0, 20, 60, PaletteIndex::kYellow);
  graphics->DrawLine(20, 60, 99, 60, PaletteIndex::kYellow);
  graphics->FloodFill(60, 30, PaletteIndex::kRed, PaletteIndex::kYellow);
  const PixelSet painted = PixelsOfColour(*graphics, 4);
  EXPECT_EQ(painted.size(), 79U * 60U);  // columns 121..199, rows 100..159
  EXPECT_EQ(painted.count({121, 100}), 1U);
  EXPECT_EQ(painted.count({199, 159}), 1U);
  EXPECT_EQ(PixelsOfColour(*graphics, 14).size(), 61U + 79U);
}

TEST(FloodFill, RunOfThePaintColourIsEnteredOnlyThroughItsFirstEightPixels) {
  // Row 100, columns 100..119, is the seed's span inside a wall of colour 14.
  // Row 99 over the same columns holds `painted` pixels of colour 7 and then
  // colour 0, optionally split by one wall pixel at `wall`.
  struct Case {
    const char* name;
    int painted;
    int wall;            // column of a border pixel in row 99, or 0 for none
    int firstBlackLeft;  // first column of row 99 still black afterwards, or 0 for none
  };
  const Case cases[] = {
      {"seven painted: the eighth pixel is a seed", 7, 0, 0},
      {"eight painted: the run is given up", 8, 0, 108},
      {"twelve painted: given up", 12, 0, 112},
      {"none painted: the first pixel is a seed", 0, 0, 0},
      {"a wall after the painted pixels starts a new run", 8, 108, 0},
  };
  for (const Case& c : cases) {
    auto graphics = OpenScreen(14);
    graphics->FillBox(100, 100, 119, 100, PaletteIndex::kBlack);
    graphics->FillBox(100, 99, 119, 99, PaletteIndex::kBlack);
    if (c.painted > 0)
      graphics->FillBox(100, 99, static_cast<float>(99 + c.painted), 99, PaletteIndex::kLightGrey);
    if (c.wall != 0) graphics->SetPixel(static_cast<float>(c.wall), 99, PaletteIndex::kYellow);
    graphics->FloodFill(110, 100, PaletteIndex::kLightGrey, PaletteIndex::kYellow);
    int firstBlack = 0;
    for (int x = 100; x <= 119 && firstBlack == 0; ++x) {
      if (graphics->At(x, 99) == 0) firstBlack = x;
    }
    EXPECT_EQ(firstBlack, c.firstBlackLeft) << c.name;
    for (int x = 100; x <= 119; ++x) EXPECT_EQ(graphics->At(x, 100), 7) << c.name;
  }
}

TEST(FloodFill, SeedAlreadyOfThePaintColourStillFillsItsSpan) {
  auto graphics = OpenScreen(14);
  graphics->FillBox(100, 100, 119, 100, PaletteIndex::kBlack);
  graphics->SetPixel(110, 100, PaletteIndex::kLightGrey);
  graphics->FloodFill(110, 100, PaletteIndex::kLightGrey, PaletteIndex::kYellow);
  for (int x = 100; x <= 119; ++x) EXPECT_EQ(graphics->At(x, 100), 7) << x;
}

TEST(FloodFill, WholeEmptyScreenIsFilled) {
  struct Case {
    int paint, border;
  };
  for (const Case& c : {Case{14, 14}, Case{7, 14}}) {
    auto graphics = OpenScreen();
    graphics->FloodFill(320, 240, PaletteIndexOf(c.paint), PaletteIndexOf(c.border));
    EXPECT_EQ(PixelsOfColour(*graphics, c.paint).size(), Framebuffer().size()) << c.paint;
  }
}

TEST(FloodFill, CombOfSingleColumnsIsFilledWithoutLosingSeeds) {
  // Walls on every odd column below row 0: one span on row 0 finds 320 runs.
  auto graphics = OpenScreen();
  for (int x = 1; x < kScreenWidth; x += 2) {
    graphics->DrawLine(static_cast<float>(x), 1, static_cast<float>(x), 479, PaletteIndex::kYellow);
  }
  graphics->FloodFill(0, 479, PaletteIndex::kRed, PaletteIndex::kYellow);
  EXPECT_EQ(PixelsOfColour(*graphics, 4).size(), 640U + 320U * 479U);
}

// --- Bad coordinates -----------------------------------------------------

TEST(BadCoordinates, DrawNothingOutsideTheViewport) {
  struct Window {
    const char* name;
    bool enabled;
    float x1, y1, x2, y2;
  };
  const Window windows[] = {
      {"no window", false, 0, 0, 0, 0},
      {"unit window", true, -1, -1, 1, 1},
      {"huge window", true, -3e38F, -3e38F, 3e38F, 3e38F},
      {"tiny window", true, 0, 0, 1e-38F, 1e-38F},
      {"infinite window", true, -kInf, 0, kInf, 1},
      {"NaN window", true, kNaN, 0, 1, kNaN},
  };
  const float values[] = {kNaN, kInf, -kInf, 1e30F, -1e30F, 3.4e38F, 1e-30F, 0, 50};
  for (const Window& window : windows) {
    auto graphics = OpenScreen(1);
    graphics->SetViewport(100, 100, 199, 199, PaletteIndex::kGreen);
    if (window.enabled) {
      graphics->SetWorldWindow(window.x1, window.y1, window.x2, window.y2, YAxis::kUp);
    }
    const Framebuffer before = graphics->pixels();
    for (const float a : values) {
      for (const float b : values) {
        graphics->DrawLine(a, b, 10, 10, PaletteIndex::kRed);
        graphics->DrawLine(5, 5, a, b, PaletteIndex::kRed);
        graphics->DrawLine(a, 0, b, 0, PaletteIndex::kRed);
        graphics->FillBox(a, b, 20, 20, PaletteIndex::kRed);
        graphics->SetPixel(a, b, PaletteIndex::kRed);
        graphics->DrawCircle(a, b, 5, PaletteIndex::kRed);
        graphics->DrawCircle(0, 0, a, PaletteIndex::kRed);
        graphics->FloodFill(a, b, PaletteIndex::kMagenta, PaletteIndex::kRed);
      }
      graphics->DrawCircle(a, a, a, PaletteIndex::kRed);
    }
    EXPECT_EQ(ChangedOutside(before, *graphics), 0) << window.name;
  }
}

// --- A whole scene -------------------------------------------------------

// Viewports with frames, a world window in each form, lines, discs, a box
// and a fill of the paint-colour kind, as the views of a run draw them.
TEST(RasterScene, MatchesItsGoldenFrame) {
  auto graphics = OpenScreen();
  graphics->SetViewport(20, 20, 300, 220, PaletteIndex::kLightGrey, PaletteIndex::kWhite);
  graphics->SetWorldWindow(-10, -10, 10, 10, YAxis::kUp);
  for (int k = -10; k <= 10; k += 2) {
    const auto t = static_cast<float>(k);
    graphics->DrawLine(-10, t, t, 10, PaletteIndex::kBlue);
    graphics->DrawLine(t, -10, 10, t, PaletteIndex::kCyan);
  }
  graphics->DrawLine(-10, 0, 10, 0, PaletteIndex::kBlack);
  graphics->DrawLine(0, -10, 0, 10, PaletteIndex::kBlack);
  graphics->DrawCircle(0, 0, 3, PaletteIndex::kYellow);
  graphics->FloodFill(0, 0, PaletteIndex::kYellow, PaletteIndex::kYellow);
  graphics->DrawCircle(6, 4, 9, PaletteIndex::kLightRed);

  graphics->SetViewport(340, 20, 620, 220, PaletteIndex::kBlack, PaletteIndex::kWhite);
  graphics->SetWorldWindow(0, 0, 100, 100, YAxis::kDown);
  for (int r = 1; r <= 45; r += 4)
    graphics->DrawCircle(50, 50, static_cast<float>(r), PaletteIndex::kLightGreen);
  graphics->DrawCircle(30, 50, 12, PaletteIndex::kYellow);
  graphics->FloodFill(30, 50, PaletteIndex::kLightGrey, PaletteIndex::kYellow);
  graphics->FillBox(70, 70, 95, 95, PaletteIndex::kMagenta);

  graphics->SetViewport(20, 260, 620, 460, PaletteIndex::kDarkGrey, PaletteIndex::kWhite);
  graphics->ResetWorldWindow();
  for (int k = 0; k < 40; ++k) {
    const auto t = static_cast<float>(k);
    graphics->DrawLine(10 + 15 * t, 190, 300, -50 + 5 * t, PaletteIndex::kLightCyan);
    graphics->SetPixel(5 + 15 * t, 10, PaletteIndex::kWhite);
  }
  graphics->DrawCircle(450, 100, 150, PaletteIndex::kLightMagenta);
  graphics->ResetViewport();
  graphics->DrawLine(0, 479, 639, 240, PaletteIndex::kBrown);
  ExpectMatchesGolden(graphics->pixels(), "raster_scene");
}

}  // namespace
}  // namespace ebsim
