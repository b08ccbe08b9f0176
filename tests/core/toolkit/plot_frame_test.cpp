#include "core/toolkit/plot_frame.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "core/program_error.h"

namespace ebsim {
namespace {

class PlotFrame : public ::testing::Test {
 protected:
  PlotFrame() {
    graphics.SetScreenMode(12);
    graphics.ClearScreen();
  }

  // The separation plot as the layout draws it for period t and semi-major axis a.
  void DrawSeparationPlot(float t, float a) {
    DrawPlotFrame(graphics, 5, 20, 510, 255, t, static_cast<float>(2.1 * a),
                  static_cast<float>(-0.1 * t), -a / 10, t / 4, a / 5);
  }

  [[nodiscard]] std::set<int> WhiteColumnsOfRow(int row) const {
    std::set<int> columns;
    for (int x = 5; x <= 515; ++x) {
      if (graphics.At(x, row) == 15) columns.insert(x);
    }
    return columns;
  }

  Graphics graphics;
};

// t = 25, a = 1: the window is x -2.5 to 25 over 511 columns, y -0.1 to 2.1 over
// 256 rows, so x = 0 lies on column 51 and y = 0 on row 264.
TEST_F(PlotFrame, SeparationPlotOfTheLayoutPixelByPixel) {
  DrawSeparationPlot(25, 1);
  // x ticks at -t/10 (the first column), 0, t/4, t/2, 3t/4; the one at t is off the area.
  const std::set<int> xTicks = {5, 51, 168, 284, 400};
  // y ticks at 0, a/5, ..., 2a; the one at -a/10 lies on the bottom edge, off the area.
  const std::set<int> yTicks = {264, 241, 218, 195, 171, 148, 125, 101, 78, 55, 32};
  for (int y = 20; y <= 275; ++y) {
    for (int x = 5; x <= 515; ++x) {
      int expected = 7;
      if (y == 264 || x == 51) expected = 0;
      if (y == 264 && xTicks.count(x) != 0) expected = 15;
      if (x == 51 && yTicks.count(y) != 0) expected = 15;
      ASSERT_EQ(graphics.At(x, y), expected) << x << ", " << y;
    }
  }
  EXPECT_EQ(graphics.At(51, 264), 15) << "the origin is white";
}

TEST_F(PlotFrame, FrameLiesOnePixelOutsideTheArea) {
  DrawSeparationPlot(25, 1);
  for (int x = 4; x <= 516; ++x) {
    EXPECT_EQ(graphics.At(x, 19), 15) << x;
    EXPECT_EQ(graphics.At(x, 276), 15) << x;
  }
  for (int y = 19; y <= 276; ++y) {
    EXPECT_EQ(graphics.At(4, y), 15) << y;
    EXPECT_EQ(graphics.At(516, y), 15) << y;
  }
  EXPECT_EQ(graphics.At(3, 100), 0);
  EXPECT_EQ(graphics.At(517, 100), 0);
  EXPECT_EQ(graphics.At(100, 18), 0);
  EXPECT_EQ(graphics.At(100, 277), 0);
}

TEST_F(PlotFrame, LeavesThePlotViewportAndWorldWindowInForce) {
  DrawSeparationPlot(25, 1);
  const Viewport& viewport = graphics.viewport();
  EXPECT_EQ(viewport.vpLeft, 5);
  EXPECT_EQ(viewport.vpTop, 20);
  EXPECT_EQ(viewport.vpRight, 515);
  EXPECT_EQ(viewport.vpBottom, 275);
  const WorldWindow& world = graphics.world();
  EXPECT_TRUE(world.enabled);
  EXPECT_FALSE(world.yDown);
  EXPECT_EQ(world.wxMin, -2.5f);
  EXPECT_EQ(world.wxMax, 25);
  EXPECT_EQ(world.wyMin, -0.1f);
  EXPECT_EQ(world.wyMax, 2.1f);
}

TEST_F(PlotFrame, CornersAreRoundedHalfToEven) {
  // 4.5 -> 4 and 20.5 + 254 = 274.5 -> 274; 515.5 -> 516.
  DrawPlotFrame(graphics, 4.5f, 20.5f, 511, 254, 25, 2.1f, -2.5f, -0.1f, 6.25f, 0.2f);
  const Viewport& viewport = graphics.viewport();
  EXPECT_EQ(viewport.vpLeft, 4);
  EXPECT_EQ(viewport.vpTop, 20);
  EXPECT_EQ(viewport.vpRight, 516);
  EXPECT_EQ(viewport.vpBottom, 274);
}

TEST_F(PlotFrame, CornerBeyondAnyPixelIsAnInvalidArgument) {
  for (float left : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
    try {
      DrawPlotFrame(graphics, left, 20, 510, 255, 25, 2.1f, -2.5f, -0.1f, 6.25f, 0.2f);
      ADD_FAILURE() << left;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kInvalidArgument) << left;
    }
  }
}

TEST_F(PlotFrame, NegativePeriodCountsItsTicksDownwards) {
  DrawSeparationPlot(-25, 1);
  // The window runs from t = -25 (column 5) to -t/10 = 2.5 (off the right edge);
  // ticks at 0, t/4, t/2, 3t/4 and t, none at -t/10.
  const std::set<int> xTicks = {5, 121, 237, 353, 470};
  EXPECT_EQ(WhiteColumnsOfRow(264), xTicks);
  EXPECT_EQ(graphics.At(470, 100), 0) << "the vertical axis through x = 0";
}

TEST_F(PlotFrame, OriginOutsideTheWindowDrawsNoAxisThere) {
  // x from 10 to 20: the vertical axis lies left of the area and is not drawn;
  // the ticks at 10, 12.5, 15 and 17.5 are, the others fall outside.
  DrawPlotFrame(graphics, 5, 20, 510, 255, 20, 1, 10, -1, 2.5f, 0.5f);
  const int axisRow = 148;
  EXPECT_EQ(WhiteColumnsOfRow(axisRow).size(), 4u);
  EXPECT_EQ(*WhiteColumnsOfRow(axisRow).begin(), 5);
  int black = 0;
  for (int y = 20; y <= 275; ++y) {
    for (int x = 5; x <= 515; ++x) {
      if (graphics.At(x, y) == 0) {
        ++black;
        EXPECT_EQ(y, axisRow) << x;
      }
    }
  }
  EXPECT_EQ(black, 511 - 4);
}

TEST_F(PlotFrame, OriginAboveTheWindowStillRunsTheTickLoops) {
  // y from -3 to -1: the horizontal axis is above the area; only the vertical
  // axis shows, with ticks at -2.5, -2, -1.5 and -1 (the top row); the one at -3
  // lies on the bottom edge, off the area.
  DrawPlotFrame(graphics, 5, 20, 510, 255, 25, -1, -2.5f, -3, 6.25f, 0.5f);
  int white = 0;
  for (int y = 20; y <= 275; ++y) white += graphics.At(51, y) == 15 ? 1 : 0;
  EXPECT_EQ(white, 4);
}

struct StepCase {
  const char* what;
  float xStep;
  float yStep;
  int xTicks;  // white pixels on the horizontal axis
  int yTicks;  // white pixels on the vertical axis, the origin included
};

// Steps that would never end, or end only after millions of passes, end at once.
TEST_F(PlotFrame, TickLoopsEndWhateverTheStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const StepCase cases[] = {
      // A step of 0 leaves the counter where it is: one tick at each start.
      {"zero", 0, 0, 2, 1},
      {"negative zero", -0.0f, -0.0f, 2, 1},
      {"far more passes than pixels", 1e-6f, 1e-8f, 0, 0},
      {"denormal", 1e-44f, 1e-44f, 0, 0},
      {"infinite", inf, inf, 2, 1},
      {"not a number", nan, nan, 0, 0},
      {"pointing away from the limits", -6.25f, -0.2f, 0, 0},
  };
  for (const StepCase& c : cases) {
    graphics.ResetViewport();
    graphics.ResetWorldWindow();
    graphics.ClearScreen();
    DrawPlotFrame(graphics, 5, 20, 510, 255, 25, 2.1f, -2.5f, -0.1f, c.xStep, c.yStep);
    int xWhite = 0;
    for (int x = 5; x <= 515; ++x) xWhite += graphics.At(x, 264) == 15 ? 1 : 0;
    int yWhite = 0;
    for (int y = 20; y <= 275; ++y) yWhite += graphics.At(51, y) == 15 ? 1 : 0;
    EXPECT_EQ(xWhite, c.xTicks) << c.what;
    EXPECT_EQ(yWhite, c.yTicks) << c.what;
  }
}

TEST_F(PlotFrame, DenseButBoundedTicksAreAllDrawn) {
  // 27.5 / 0.05 = 550 passes for 511 columns: every column of the axis turns white.
  DrawPlotFrame(graphics, 5, 20, 510, 255, 25, 2.1f, -2.5f, -0.1f, 0.05f, 0.2f);
  EXPECT_EQ(WhiteColumnsOfRow(264).size(), 511u);
}

}  // namespace
}  // namespace ebsim
