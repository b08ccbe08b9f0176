// Runs of the orbit as a person starts them with a palette key, read off the
// screenshot of the headless program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "program/session/session_checks.h"

namespace ebsim::session {
namespace {

constexpr int kGreen = 2;
constexpr int kLightCyan = 11;
constexpr int kYellow = 14;

// Rows of the light-curve plot: world y from -0.2 to 2.2 over 191 pixels.
constexpr int kLightTwoRow = 296;  // l1 + l2 = 2
constexpr int kLightOneRow = 376;  // one star hidden
// Columns of both plots: time from -2.5 to 25 over 511 pixels.
constexpr int kPeriastronColumn = 51;
constexpr int kTransitColumn = 168;  // nu = 90 degrees
constexpr int kEclipseColumn = 400;  // nu = 270 degrees
constexpr int kApoastronColumn = 284;
// Rows of the separation plot: world y from -0.1 to 2.1 over 256 pixels.
constexpr int kSeparationOneRow = 148;
constexpr int kSeparationZeroRow = 264;

[[nodiscard]] bool Near(int value, int target, int tolerance) {
  return std::abs(value - target) <= tolerance;
}

TEST(RunSession, DefaultRunDrawsAStraightLightCurveAtTwo) {
  EBSIM_RUN_SESSION(s, "3");
  const Framebuffer& frame = *s.screen;
  EXPECT_EQ(RowsWith(frame, kLightCurvePlot, kGreen), std::vector<int>{kLightTwoRow});
  const std::vector<int> columns = ColumnsWith(frame, kLightCurvePlot, kGreen);
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns.front(), kPeriastronColumn);
  EXPECT_EQ(columns.back(), kLightCurvePlot.right) << "the curve reaches the end of the period";
  EXPECT_EQ(columns.size(), static_cast<std::size_t>(kLightCurvePlot.right - kPeriastronColumn + 1))
      << "the points are joined into one line";
  EXPECT_EQ(s.log, "") << "a run makes no sound";
}

TEST(RunSession, DefaultRunKeepsTheSeparationNearTheSemiMajorAxis) {
  EBSIM_RUN_SESSION(s, "3");
  for (const int row : RowsWith(*s.screen, kSeparationPlot, kGreen))
    EXPECT_TRUE(Near(row, kSeparationOneRow, 1)) << row;
  // Seen face-on, star 2 circles star 1 at a = 1, 24 pixels on the sky view.
  for (const Pixel& p : PixelsOf(*s.screen, kSkyView, kGreen))
    EXPECT_NEAR(std::hypot(p.x - 570, p.y - 55), 24, 1.5) << p.x << "," << p.y;
  EXPECT_GT(CountColour(*s.screen, kSkyView, kGreen), 100);
  EXPECT_EQ(CountColour(*s.screen, kEclipseView, kGreen), 0) << "star 2 never comes near star 1";
  EXPECT_GT(CountColour(*s.screen, kEclipseView, kYellow), 0) << "star 1's outline";
}

TEST(RunSession, EdgeOnRunShowsTheTransitAndTheEclipseAtTheirTimes) {
  EBSIM_RUN_SESSION(s, "i90\\r3");
  const Framebuffer& frame = *s.screen;
  const std::vector<Pixel> light = PixelsOf(frame, kLightCurvePlot, kGreen);
  ASSERT_FALSE(light.empty());
  const Pixel lowest = *std::max_element(light.begin(), light.end(),
                                         [](const Pixel& a, const Pixel& b) { return a.y < b.y; });
  EXPECT_TRUE(Near(lowest.y, kLightOneRow, 1)) << "the eclipse takes the light down to 1";
  EXPECT_TRUE(Near(lowest.x, kEclipseColumn, 8)) << "the eclipse comes at three quarters";
  for (const Pixel& p : light) {
    if (p.y > kLightTwoRow + 1) {
      EXPECT_TRUE(Near(p.x, kEclipseColumn, 15)) << p.x << "," << p.y;
    }
    if (p.y == kLightTwoRow + 1) {
      EXPECT_TRUE(Near(p.x, kTransitColumn, 10) || Near(p.x, kEclipseColumn, 15))
          << "the transit dims the light by 0.01 only: " << p.x;
    }
  }
  EXPECT_GT(CountColour(
                frame, {kTransitColumn - 8, kLightTwoRow + 1, kTransitColumn + 8, kLightTwoRow + 1},
                kGreen),
            0)
      << "the transit dip";

  // The separation falls to nearly 0 at both conjunctions, and only there.
  for (const Pixel& p : PixelsOf(frame, kSeparationPlot, kGreen)) {
    if (p.y < kSeparationZeroRow - 5) continue;
    EXPECT_TRUE(Near(p.x, kTransitColumn, 6) || Near(p.x, kEclipseColumn, 6)) << p.x << "," << p.y;
  }
  for (const int column : {kTransitColumn, kEclipseColumn})
    EXPECT_GT(
        CountColour(frame, {column - 3, kSeparationZeroRow - 1, column + 3, kSeparationZeroRow + 1},
                    kGreen),
        0)
        << column;
}

TEST(RunSession, EccentricOrbitIsNearestAtPeriastronAndFarthestHalfAPeriodLater) {
  EBSIM_RUN_SESSION(s, "e0.5\\r3");
  const Framebuffer& frame = *s.screen;
  const std::vector<int> rows = RowsWith(frame, kSeparationPlot, kGreen);
  ASSERT_FALSE(rows.empty());
  // d from a (1 - e) = 0.5 to a (1 + e) = 1.5.
  EXPECT_TRUE(Near(rows.front(), 90, 1)) << rows.front();
  EXPECT_TRUE(Near(rows.back(), 206, 1)) << rows.back();
  // The top of the curve is flat for a while; its middle is at half the period.
  const std::vector<int> top = ColumnsWith(
      frame, {kSeparationPlot.left, rows.front(), kSeparationPlot.right, rows.front()}, kGreen);
  EXPECT_TRUE(Near((top.front() + top.back()) / 2, kApoastronColumn, 3))
      << top.front() << " to " << top.back();
  EXPECT_GT(
      CountColour(frame, {kPeriastronColumn, rows.back() - 1, kPeriastronColumn, rows.back() + 1},
                  kGreen),
      0)
      << "the run starts at periastron";
  // On the sky, star 1 sits in a focus: 12 to 36 pixels from it.
  double nearest = 1e9, farthest = 0;
  for (const Pixel& p : PixelsOf(frame, kSkyView, kGreen)) {
    const double distance = std::hypot(p.x - 570, p.y - 55);
    nearest = std::min(nearest, distance);
    farthest = std::max(farthest, distance);
  }
  EXPECT_NEAR(nearest, 12, 1.5);
  EXPECT_NEAR(farthest, 36, 1.5);
}

TEST(RunSession, SecondRunInAnotherColourIsOverlaidOnTheFirst) {
  EBSIM_RUN_SESSION(s, "3i90\\r5");
  const Framebuffer& frame = *s.screen;
  EXPECT_EQ(RowsWith(frame, kLightCurvePlot, kGreen), std::vector<int>{kLightTwoRow})
      << "the first run's curve stays";
  for (const int column : ColumnsWith(frame, kLightCurvePlot, kGreen))
    EXPECT_TRUE(Near(column, kEclipseColumn, 15) || Near(column, kTransitColumn, 10))
        << "the second curve covers the first except in its dips: " << column;
  EXPECT_GT(CountColour(
                frame, {kEclipseColumn - 2, kLightOneRow - 1, kEclipseColumn + 2, kLightOneRow + 1},
                kLightCyan),
            0);
}

TEST(RunSession, ClearKeyEmptiesTheViewsAndSoundsItsTone) {
  EBSIM_RUN_SESSION(start, "");
  EBSIM_RUN_SESSION(s, "3c");
  EXPECT_EQ(s.log, "tone 1000 0.8\n");
  for (const Rect view : {kSeparationPlot, kLightCurvePlot, kSkyView, kEclipseView})
    EXPECT_EQ(CountColour(*s.screen, view, kGreen), 0);
  for (const Rect view : {kLightCurvePlot, kSkyView, kEclipseView})
    EXPECT_EQ(Difference(*s.screen, *start.screen, view), "")
        << "the view is drawn as at the start";
}

TEST(RunSession, EveryClearSoundsOneTone) {
  EBSIM_RUN_SESSION(s, "ccc");
  EXPECT_EQ(s.log, "tone 1000 0.8\ntone 1000 0.8\ntone 1000 0.8\n");
}

TEST(RunSession, ShippedDataStartsAndRuns) {
  const Session s = RunHeadless("3", ShippedDataFolder());
  ASSERT_EQ(s.status, 0) << s.err;
  ASSERT_TRUE(s.screen.has_value());
  EXPECT_EQ(RowsWith(*s.screen, kLightCurvePlot, kGreen), std::vector<int>{kLightTwoRow});
}

}  // namespace
}  // namespace ebsim::session
