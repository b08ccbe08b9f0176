#include "core/simulation/system_params.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ebsim {
namespace {

TEST(SetDefaults, GivesTheStartingParameters) {
  SystemParams params;
  params.colour = 12;
  SetDefaults(params);
  EXPECT_EQ(params.pi, 3.14159250f);
  EXPECT_LT(static_cast<double>(params.pi), 3.14159265358979);
  EXPECT_EQ(params.t, 25.0f);
  EXPECT_EQ(params.anomalyStart, 0.0f);
  EXPECT_EQ(params.anomalyEnd, 6.2831850f);
  EXPECT_EQ(params.r1, 0.1f);
  EXPECT_EQ(params.r2, 0.01f);
  EXPECT_EQ(params.a, 1.0f);
  EXPECT_EQ(params.e, 0.001f);
  EXPECT_EQ(params.q, 50.0f);
  EXPECT_EQ(params.l1, 1.0f);
  EXPECT_EQ(params.l2, 1.0f);
  EXPECT_EQ(params.colour, 12.0f) << "the run colour survives a restart";
}

TEST(SetDefaults, GivesLegendTextsWithAndWithoutLeadingBlank) {
  SystemParams params;
  SetDefaults(params);
  EXPECT_EQ(params.r1Text, ".1");
  EXPECT_EQ(params.r2Text, ".01");
  EXPECT_EQ(params.l1Text, " 1");
  EXPECT_EQ(params.l2Text, " 1");
}

TEST(SetDefaults, FramesTheSeparationPlotFromPeriodAndAxis) {
  SystemParams params;
  SetDefaults(params);
  const SeparationFrame& frame = params.separationFrame;
  EXPECT_EQ(frame.left, 5.0f);
  EXPECT_EQ(frame.top, 20.0f);
  EXPECT_EQ(frame.width, 510.0f);
  EXPECT_EQ(frame.height, 255.0f);
  EXPECT_EQ(frame.xMin, -2.5f);
  EXPECT_EQ(frame.xMax, 25.0f);
  EXPECT_EQ(frame.yMin, -0.1f);
  EXPECT_EQ(frame.yMax, 2.1f);
}

TEST(SetDefaults, BringsTheAnglesBackToZero) {
  SystemParams params;
  SetDefaults(params);
  params.wDeg = 30;
  params.iDeg = 90;
  params.oDeg = 45;
  ApplyAngleRule(params);
  SetDefaults(params);
  EXPECT_EQ(params.wDeg, 0.0f);
  EXPECT_EQ(params.iDeg, 0.0f);
  EXPECT_EQ(params.oDeg, 0.0f);
  EXPECT_EQ(params.w, 0.0f);
  EXPECT_EQ(params.i, 0.0f);
  EXPECT_EQ(params.o, 0.0f);
}

TEST(ApplyAngleRule, ConvertsDegreesWithTheProgramsPi) {
  struct Case {
    float degrees;
    float radians;
  };
  const Case cases[] = {
      {0, 0},
      {90, 1.57079625f},  // a little below the true right angle
      {180, 3.14159250f},
      {-90, -1.57079625f},
      {360, 6.2831850f},
      {45, 0.785398126f},
  };
  for (const Case& c : cases) {
    SystemParams params;
    SetDefaults(params);
    params.wDeg = c.degrees;
    params.iDeg = c.degrees;
    params.oDeg = c.degrees;
    ApplyAngleRule(params);
    EXPECT_EQ(params.w, c.radians) << c.degrees;
    EXPECT_EQ(params.i, c.radians) << c.degrees;
    EXPECT_EQ(params.o, c.radians) << c.degrees;
  }
}

TEST(ApplyAngleRule, ConvertsEachAngleFromItsOwnDegrees) {
  SystemParams params;
  SetDefaults(params);
  params.wDeg = 180;
  params.iDeg = 90;
  params.oDeg = 0;
  ApplyAngleRule(params);
  EXPECT_EQ(params.w, 3.14159250f);
  EXPECT_EQ(params.i, 1.57079625f);
  EXPECT_EQ(params.o, 0.0f);
}

TEST(StartRun, RefreshesTheFrameFromTheCurrentPeriod) {
  SystemParams params;
  RunState run;
  SetDefaults(params);
  params.t = 10;
  EXPECT_EQ(params.separationFrame.xMax, 25.0f) << "not refreshed before the run";
  StartRun(params, run);
  EXPECT_EQ(params.separationFrame.xMax, 10.0f);
  EXPECT_EQ(params.separationFrame.xMin, -1.0f);
  EXPECT_EQ(params.separationFrame.yMax, 2.1f);
  EXPECT_EQ(params.separationFrame.yMin, -0.1f);
}

TEST(StartRun, ScalesTheEclipseViewByTheLargerRadius) {
  struct Case {
    float r1, r2, scale;
  };
  const Case cases[] = {
      {0.1f, 0.01f, 0.15f},   {0.01f, 0.1f, 0.15f}, {0.2f, 0.2f, 0.3f}, {0, 0, 0},
      {-0.1f, -0.2f, -0.15f},
  };
  for (const Case& c : cases) {
    SystemParams params;
    RunState run;
    SetDefaults(params);
    params.r1 = c.r1;
    params.r2 = c.r2;
    StartRun(params, run);
    EXPECT_EQ(run.eclipseScale, c.scale) << c.r1 << " " << c.r2;
  }
}

TEST(StartRun, OverflowsHugeValuesToInfinity) {
  SystemParams params;
  RunState run;
  SetDefaults(params);
  params.r1 = 3e38f;
  params.a = 3e38f;
  StartRun(params, run);
  EXPECT_TRUE(std::isinf(run.eclipseScale));
  EXPECT_TRUE(std::isinf(params.separationFrame.yMax));
  EXPECT_EQ(params.separationFrame.yMin, -3e37f);
}

}  // namespace
}  // namespace ebsim
