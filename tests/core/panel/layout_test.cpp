#include "core/panel/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/panel/panel_controls.h"
#include "core/panel/plot_frames.h"
#include "panel_fixture.h"

namespace ebsim {
namespace {

using panel_test::CountColour;
using panel_test::StartedSimulator;

struct ButtonBox {
  const char* name;
  int x, y, width, height;
};

constexpr ButtonBox kStartButtons[] = {
    {"r1", 522, 215, 45, 15},       {"l1", 570, 215, 45, 15},       {"r2", 522, 233, 45, 15},
    {"l2", 570, 233, 45, 15},       {"a", 522, 251, 45, 15},        {"q", 570, 251, 45, 15},
    {"t", 522, 269, 45, 15},        {"T(9)", 570, 269, 45, 15},     {"T(8) bar", 522, 287, 93, 10},
    {"clear", 522, 300, 45, 15},    {"exit", 570, 300, 45, 15},     {"w", 522, 368, 35, 12},
    {"i", 522, 384, 35, 12},        {"o", 522, 400, 35, 12},        {"e", 522, 416, 35, 12},
    {"palette 1", 530, 323, 10, 8}, {"palette 2", 530, 333, 10, 8}, {"palette 3", 530, 343, 10, 8},
    {"palette 4", 530, 353, 10, 8}, {"palette 5", 575, 323, 10, 8}, {"palette 6", 575, 333, 10, 8},
    {"palette 7", 575, 343, 10, 8}, {"palette 8", 575, 353, 10, 8},
};

TEST(DrawLayout, EveryButtonIsRaisedWithAWhiteTopLeftCorner) {
  StartedSimulator started;
  const Graphics& g = started.sim.graphics;
  for (const ButtonBox& b : kStartButtons) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(g.At(b.x, b.y), 15);
    EXPECT_EQ(g.At(b.x + b.width, b.y), 0);
    EXPECT_EQ(g.At(b.x, b.y + b.height), 0);
    EXPECT_EQ(g.At(b.x + b.width, b.y + b.height), 0);
    EXPECT_EQ(g.At(b.x + 1, b.y + 1), 7);
  }
}

TEST(DrawLayout, PaletteSampleLinesShowTheirColoursOnTheGreyBlock) {
  StartedSimulator started;
  const Graphics& g = started.sim.graphics;
  for (const PanelControl* palette : kPaletteControls) {
    const ColourChoice& b = palette->choice;
    SCOPED_TRACE(palette->key);
    const int y = static_cast<int>(b.lineY);
    const int x1 = static_cast<int>(b.lineX1);
    const int x2 = static_cast<int>(b.lineX2);
    EXPECT_EQ(CountColour(g, x1, y, x2, y, static_cast<int>(b.colour)), x2 - x1 + 1);
    EXPECT_EQ(g.At(x1 - 1, y), 7);
    EXPECT_EQ(g.At(x2 + 1, y), 7);
  }
  EXPECT_EQ(g.At(522, 318), 7);
  EXPECT_EQ(g.At(615, 363), 7);
}

// The first cell of ".1" holds the point; the first cell of " 1" is blank.
TEST(DrawLayout, LegendShowsTheStoredTextsWithAndWithoutLeadingBlank) {
  StartedSimulator started;
  const Graphics& g = started.sim.graphics;
  EXPECT_GT(CountColour(g, 522, 445, 533, 455, 14), 0) << "symbol r1";
  EXPECT_GT(CountColour(g, 535, 445, 540, 455, 14), 0) << "point of .1";
  EXPECT_GT(CountColour(g, 541, 445, 546, 455, 14), 0) << "digit of .1";
  EXPECT_EQ(CountColour(g, 593, 445, 598, 455, 14), 0) << "blank of  1";
  EXPECT_GT(CountColour(g, 599, 445, 604, 455, 14), 0) << "digit of  1";
  EXPECT_EQ(CountColour(g, 593, 459, 598, 469, 14), 0) << "blank of l2's  1";
}

TEST(DrawLayout, CreditsLineIsLetteredInYellowAlongTheTop) {
  StartedSimulator started;
  EXPECT_GT(CountColour(started.sim.graphics, 1, 0, 518, 10, 14), 0);
}

struct FramePixel {
  const char* what;
  int x, y, colour;
};

TEST(DrawLayout, PlotsAndViewsAreGreyInsideWhiteFrames) {
  StartedSimulator started;
  const Graphics& g = started.sim.graphics;
  const FramePixel pixels[] = {
      {"separation frame left", 4, 100, 15},
      {"separation frame right", 516, 100, 15},
      {"separation frame top", 200, 19, 15},
      {"separation frame bottom", 200, 276, 15},
      {"separation inside", 10, 30, 7},
      {"separation time axis", 200, 264, 0},
      {"separation value axis", 51, 100, 0},
      {"light frame left", 4, 400, 15},
      {"light frame right", 516, 400, 15},
      {"light frame top", 200, 279, 15},
      {"light frame bottom", 200, 471, 15},
      {"light inside", 10, 290, 7},
      {"light time axis", 200, 455, 0},
      {"light value axis", 51, 400, 0},
      {"sky frame left", 519, 50, 15},
      {"sky frame right", 621, 50, 15},
      {"sky frame top", 570, 4, 15},
      {"sky frame bottom", 570, 106, 15},
      {"sky inside", 570, 55, 7},
      {"eclipse frame top", 570, 109, 15},
      {"eclipse frame bottom", 570, 211, 15},
      {"eclipse inside", 570, 160, 7},
  };
  for (const FramePixel& p : pixels) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(g.At(p.x, p.y), p.colour);
  }
}

TEST(DrawLayout, LeavesTheEclipseViewAsViewport) {
  StartedSimulator started;
  Simulator& sim = started.sim;
  sim.graphics.ResetViewport();
  DrawLayout(sim);
  const Viewport& vp = sim.graphics.viewport();
  EXPECT_EQ(vp.vpLeft, 520);
  EXPECT_EQ(vp.vpTop, 110);
  EXPECT_EQ(vp.vpRight, 620);
  EXPECT_EQ(vp.vpBottom, 210);
}

// A frame the graphics layer cannot take is left out; the other is drawn.
struct SkippedFrameCase {
  const char* name;
  void (*change)(SystemParams&);
  bool separationDrawn, lightCurveDrawn;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const SkippedFrameCase kSkippedFrames[] = {
    {"defaults", [](SystemParams&) {}, true, true},
    {"no luminosity", [](SystemParams& p) { p.l1 = p.l2 = 0; }, true, false},
    {"luminosities cancel", [](SystemParams& p) { p.l1 = 2, p.l2 = -2; }, true, false},
    {"infinite luminosity", [](SystemParams& p) { p.l1 = kInf; }, true, false},
    {"luminosity NaN", [](SystemParams& p) { p.l2 = kNaN; }, true, false},
    {"stored period 0",
     [](SystemParams& p) { p.separationFrame.xMin = p.separationFrame.xMax = 0; }, false, false},
    {"stored period infinite",
     [](SystemParams& p) { p.separationFrame.xMax = kInf, p.separationFrame.xMin = -kInf; }, false,
     false},
    {"negative stored period",
     [](SystemParams& p) { p.separationFrame.xMax = -25, p.separationFrame.xMin = 2.5f; }, true,
     true},
    {"separation range NaN", [](SystemParams& p) { p.separationFrame.yMax = kNaN; }, false, true},
};

TEST(DrawLayout, SkipsAFrameWhoseWorldWindowHasNoExtentOrIsNotFinite) {
  for (const SkippedFrameCase& c : kSkippedFrames) {
    SCOPED_TRACE(c.name);
    Simulator sim;
    sim.texts = panel_test::SampleTexts();
    sim.graphics.SetScreenMode(12);
    sim.graphics.ClearScreen();
    SetDefaults(sim.params);
    c.change(sim.params);
    ASSERT_NO_THROW(DrawLayout(sim));
    EXPECT_EQ(sim.graphics.At(4, 100), c.separationDrawn ? 15 : 0);
    EXPECT_EQ(sim.graphics.At(4, 400), c.lightCurveDrawn ? 15 : 0);
    EXPECT_EQ(sim.graphics.At(570, 55), 7) << "small views drawn all the same";
  }
}

struct DrawableCase {
  const char* name;
  PlotFrameArgs frame;
  bool drawable;
};

TEST(PlotFrameDrawable, RefusesWindowsWithoutExtentOrFiniteScale) {
  const DrawableCase cases[] = {
      {"separation defaults", {5, 20, 510, 255, 25, 2.1f, -2.5f, -0.1f, 6.25f, 0.2f}, true},
      {"reversed corners", {5, 20, 510, 255, -25, 2.1f, 2.5f, -0.1f, -6.25f, 0.2f}, true},
      {"step 0 is the frame's business", {5, 20, 510, 255, 25, 2.1f, -2.5f, -0.1f, 0, 0}, true},
      {"no width of time", {5, 20, 510, 255, 0, 2.1f, 0, -0.1f, 0, 0.2f}, false},
      {"no height of light", {5, 280, 510, 190, 25, 0, -2.5f, 0, 6.25f, 0}, false},
      {"infinite top", {5, 280, 510, 190, 25, kInf, -2.5f, 0, 6.25f, 0}, false},
      {"NaN bottom", {5, 280, 510, 190, 25, 1, -2.5f, kNaN, 6.25f, 0}, false},
      {"extent overflows single precision", {5, 20, 510, 255, 3e38f, 1, -3e38f, 0, 1, 1}, false},
      {"huge but finite", {5, 20, 510, 255, 1e38f, 1, -1e37f, 0, 1, 1}, true},
      {"extent so small the scale overflows", {5, 20, 510, 255, 1e-44f, 1, 0, 0, 1, 1}, false},
      {"viewport off the screen", {5, 20, 700, 255, 25, 1, 0, 0, 1, 1}, false},
      {"viewport without width", {5, 20, 0.2f, 255, 25, 1, 0, 0, 1, 1}, false},
  };
  for (const DrawableCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlotFrameDrawable(c.frame), c.drawable);
  }
}

TEST(PlotFrames, LayoutAndClearDifferOnlyInTheSeparationYRangeAndTicks) {
  SystemParams p;
  SetDefaults(p);
  const PlotFrameArgs layout = LayoutSeparationFrame(p);
  const PlotFrameArgs cleared = ClearedSeparationFrame(p);
  EXPECT_EQ(layout.yStep, 0.2f);
  EXPECT_EQ(cleared.yStep, 0.1f);
  EXPECT_EQ(layout.yMin, cleared.yMin);  // -a/10 and -0.1 a agree for a = 1
  EXPECT_EQ(layout.xMin, -2.5f);
  EXPECT_EQ(cleared.xMax, 25.0f);
  EXPECT_EQ(cleared.xStep, 6.25f);
  const PlotFrameArgs light = LightCurveFrame(p);
  EXPECT_EQ(light.yMax, 2.2f);
  EXPECT_EQ(light.yMin, -0.2f);
  EXPECT_EQ(light.yStep, 0.2f);
}

TEST(PlotFrames, ClearedFramesKeepTheStoredTimeRangeButTakeTicksFromTheCurrentPeriod) {
  SystemParams p;
  SetDefaults(p);
  p.t = 100;
  for (const PlotFrameArgs& f : {ClearedSeparationFrame(p), LightCurveFrame(p)}) {
    EXPECT_EQ(f.xMax, 25.0f);
    EXPECT_EQ(f.xMin, -2.5f);
    EXPECT_EQ(f.xStep, 25.0f);
  }
}

}  // namespace
}  // namespace ebsim
