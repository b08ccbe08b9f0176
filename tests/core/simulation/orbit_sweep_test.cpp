#include "core/simulation/orbit_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/numbers/checked_convert.h"
#include "core/panel/run_views.h"
#include "core/panel/screen_regions.h"
#include "core/simulation/system_params.h"

namespace ebsim {
namespace {

constexpr int kRunColour = 2;

// Records the run state at every step the sweep reports.
class RecordingPlatform final : public Platform {
 public:
  explicit RecordingPlatform(const Simulator& sim) : sim_(sim) {}

  struct Sample {
    long long step, steps;
    Point separation, light;
  };
  std::vector<Sample> samples;

  std::string PollKey() override { return ""; }
  void Idle() override {}
  char ReadKey() override { return 0; }
  void PlayTone(const ToneRequest&) override {}
  void RunShellCommand(const std::string&, Graphics&) override {}
  void StepDone(long long step, long long steps) override {
    samples.push_back({step, steps, sim_.run.prevSep, sim_.run.prevLight});
  }
  void Present() override {}
  void RestoreDisplay() override {}

 private:
  const Simulator& sim_;
};

// A simulator on a black screen with the defaults, ready for a run in green.
struct Bench {
  std::unique_ptr<Simulator> sim = std::make_unique<Simulator>();
  RecordingPlatform platform{*sim};

  Bench() {
    sim->AttachPlatform(platform);
    sim->graphics.SetScreenMode(12);
    sim->graphics.ClearScreen();
    SetDefaults(sim->params);
    sim->texts.entries = {"TIME", "LIGHT", "SEPARATION", "", "", "", "", "", ""};
    sim->params.colour = kRunColour;
  }

  // The command loop's end of a pass, then the run as the screen shows it.
  void Run() {
    ApplyAngleRule(sim->params);
    sim->run.connectFlag = 0;
    RunViews views(*sim);
    SweepOrbit(*sim, views);
  }
};

// Records what the sweep tells the drawing of a run, and the run state then.
class RecordingDrawing final : public RunDrawing {
 public:
  explicit RecordingDrawing(const Simulator& sim) : sim_(sim) {}

  struct Step {
    Position pos;
    RunState before;
  };
  std::vector<std::string> calls;
  int colour = -1;
  SeparationFrame frameAtStart;
  float eclipseScaleAtStart = 0;
  std::vector<FoldedPoint> observed;
  std::vector<Step> steps;

  void RunStarted(int runColour) override {
    calls.push_back("started");
    colour = runColour;
    frameAtStart = sim_.params.separationFrame;
    eclipseScaleAtStart = sim_.run.eclipseScale;
  }
  void ObservedFolded(const std::vector<FoldedPoint>& points) override {
    calls.push_back("observed");
    observed = points;
  }
  void StepReached(const Position& pos) override {
    if (calls.back() != "step") calls.push_back("step");
    steps.push_back({pos, sim_.run});
  }

 private:
  const Simulator& sim_;
};

using Region = ScreenRect;
constexpr Region kScreen = kWholeScreen;

int CountColour(const Graphics& graphics, const Region& region, int colour) {
  int count = 0;
  for (int y = region.top; y <= region.bottom; ++y) {
    for (int x = region.left; x <= region.right; ++x) count += graphics.At(x, y) == colour;
  }
  return count;
}

// The screen row of a light value in the light-curve plot of a run at l1 + l2 = 2.
long long LightRow(float light) {
  Graphics graphics;
  graphics.SetScreenMode(12);
  graphics.SetViewport(kLightCurvePlot.left, kLightCurvePlot.top, kLightCurvePlot.right,
                       kLightCurvePlot.bottom);
  graphics.SetWorldWindow(-2.5f, -0.2f, 25, 2.2f, YAxis::kUp);
  return graphics.MapToPixel(0, light).y;
}

// The sweep alone: what it tells the drawing, in which order, and the run
// state the drawing sees at each step, with and without observations.
TEST(SweepOrbit, TellsTheDrawingTheRunStepByStep) {
  for (const bool observing : {false, true}) {
    Bench bench;
    Simulator& sim = *bench.sim;
    sim.params.colour = 12.6f;
    sim.params.t = 20;  // the run's frame comes from t and a at its start
    sim.params.r2 = 0.2f;
    sim.run.prevSep = sim.run.prevLight = {3, 4};
    if (observing) {
      ObservedLight observed;
      observed.curve.name = "three points";
      observed.curve.time_days = {0, 1, 2};
      observed.curve.flux = {1, 0.5f, 1};
      sim.observed = observed;
    }
    ApplyAngleRule(sim.params);
    RecordingDrawing drawing(sim);
    SweepOrbit(sim, drawing);
    const std::vector<std::string> calls =
        observing ? std::vector<std::string>{"started", "observed", "step"}
                  : std::vector<std::string>{"started", "step"};
    EXPECT_EQ(drawing.calls, calls) << observing;
    EXPECT_EQ(drawing.colour, 13) << "the run colour rounded";
    EXPECT_EQ(drawing.frameAtStart.xMax, 20.0f);
    EXPECT_FLOAT_EQ(drawing.eclipseScaleAtStart, 0.3f) << "1.5 times the larger radius";
    EXPECT_EQ(drawing.observed.size(), observing ? 3u : 0u);
    ASSERT_EQ(drawing.steps.size(), 315u);
    ASSERT_EQ(bench.platform.samples.size(), 315u);
    EXPECT_EQ(drawing.steps[0].before.connectFlag, 0.0f);
    EXPECT_EQ(drawing.steps[0].before.prevSep.x, 3.0f) << "the points of the run before";
    for (std::size_t k = 0; k < drawing.steps.size(); ++k) {
      const Position& pos = drawing.steps[k].pos;
      // Told after the drawing: the run state holds this step's points.
      const auto& sample = bench.platform.samples[k];
      EXPECT_EQ(sample.separation.x, pos.tau) << k;
      EXPECT_EQ(sample.separation.y, pos.d) << k;
      EXPECT_EQ(sample.light.y, pos.light) << k;
      if (k == 0) continue;
      const RunState& before = drawing.steps[k].before;
      const Position& previous = drawing.steps[k - 1].pos;
      EXPECT_EQ(before.connectFlag, 1.0f) << k;
      EXPECT_EQ(before.prevSep.x, previous.tau) << k;
      EXPECT_EQ(before.prevSep.y, previous.d) << k;
      EXPECT_EQ(before.prevLight.y, previous.light) << k;
    }
    EXPECT_EQ(CountColour(sim.graphics, kScreen, 0), kScreenWidth * kScreenHeight)
        << "the sweep itself draws nothing";
  }
}

TEST(SweepOrbit, DefaultRunMakes315StepsOnAStraightLightCurve) {
  Bench bench;
  bench.Run();
  const auto& samples = bench.platform.samples;
  ASSERT_EQ(samples.size(), 315u);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    EXPECT_EQ(samples[k].step, static_cast<long long>(k));
    EXPECT_EQ(samples[k].steps, 315);
    EXPECT_EQ(samples[k].light.y, 2.0f) << k;
    EXPECT_NEAR(samples[k].separation.y, 1.0f, 0.0011f) << k;
  }
  EXPECT_EQ(samples.front().separation.x, 0.0f);
  // The last step is at nu = 6.28, just short of a full revolution.
  EXPECT_NEAR(samples.back().separation.x, 25 * 6.28 / 6.2831853, 0.01);
  EXPECT_EQ(bench.sim->run.connectFlag, 1.0f);

  const Graphics& g = bench.sim->graphics;
  const long long row = LightRow(2);
  const int onCurve = CountColour(
      g,
      {kLightCurvePlot.left, static_cast<int>(row), kLightCurvePlot.right, static_cast<int>(row)},
      kRunColour);
  EXPECT_GT(onCurve, 450) << "a line across the plot";
  EXPECT_EQ(CountColour(g, kLightCurvePlot, kRunColour), onCurve) << "nothing off the line";
  EXPECT_GT(CountColour(g, kSeparationPlot, kRunColour), 450);
  EXPECT_GT(CountColour(g, kSkyView, kRunColour), 0);
  EXPECT_GT(CountColour(g, kSkyView, 14), 0) << "star 1";
}

TEST(SweepOrbit, DrawsTheLabelsInDarkGreyAtEveryRun) {
  Bench bench;
  bench.Run();
  const Graphics& g = bench.sim->graphics;
  EXPECT_GT(CountColour(g, {0, 20, 60, 60}, 8), 0) << "value of a and the caption";
  EXPECT_GT(CountColour(g, {400, 262, 560, 279}, 8), 0) << "period under the separation plot";
  EXPECT_GT(CountColour(g, {0, 290, 60, 330}, 8), 0) << "l1+l2 and the caption";
  EXPECT_GT(CountColour(g, {400, 455, 560, 479}, 8), 0) << "period under the light curve";
}

TEST(SweepOrbit, EdgeOnRunShowsTheTransitAndTheEclipse) {
  Bench bench;
  bench.sim->params.iDeg = 90;
  bench.Run();
  float transit = 2, eclipse = 2, transitSeparation = 2, eclipseSeparation = 2;
  for (const auto& s : bench.platform.samples) {
    const float tau = s.light.x;
    if (tau > 5 && tau < 7.5f) {
      transit = std::min(transit, s.light.y);
      transitSeparation = std::min(transitSeparation, s.separation.y);
    }
    if (tau > 17.5f && tau < 20) {
      eclipse = std::min(eclipse, s.light.y);
      eclipseSeparation = std::min(eclipseSeparation, s.separation.y);
    }
    if (tau < 4 || (tau > 9 && tau < 16) || tau > 22) {
      EXPECT_EQ(s.light.y, 2.0f) << tau;
    }
  }
  EXPECT_NEAR(transit, 1.99f, 1e-5f) << "the small star crosses star 1";
  EXPECT_EQ(eclipse, 1.0f) << "the small star is hidden";
  EXPECT_LT(transitSeparation, 0.01f);
  EXPECT_LT(eclipseSeparation, 0.01f);

  const Graphics& g = bench.sim->graphics;
  const int dipRow = static_cast<int>(LightRow(1));
  EXPECT_GT(
      CountColour(g, {kLightCurvePlot.left, dipRow, kLightCurvePlot.right, dipRow}, kRunColour), 0)
      << "the eclipse dip drawn";
}

// Run-colour pixels of the eclipse view inside and outside star 1's outline.
struct OutlineParts {
  int onDisc = 0, offDisc = 0;
};

OutlineParts Star2OutlineParts(const Graphics& g) {
  const Graphics::MappedPixel centre = g.MapToPixel(0, 0);  // the eclipse view's window is set
  const long long radius = 17;                              // 0.1 at 101 / 0.6 pixels per unit
  OutlineParts parts;
  for (int y = kEclipseView.top; y <= kEclipseView.bottom; ++y) {
    for (int x = kEclipseView.left; x <= kEclipseView.right; ++x) {
      if (g.At(x, y) != kRunColour) continue;
      const long long dx = x - centre.x, dy = y - centre.y;
      if (dx * dx + dy * dy < (radius - 1) * (radius - 1)) ++parts.onDisc;
      if (dx * dx + dy * dy > (radius + 1) * (radius + 1)) ++parts.offDisc;
    }
  }
  return parts;
}

TEST(SweepOrbit, HidesTheOutlineOfStar2WhileStar1IsInFront) {
  struct Case {
    const char* name;
    float nu;  // star 2 straddling star 1's rim, edge-on
    bool seenOnDisc;
  };
  const Case cases[] = {
      {"transit: star 2 in front", 1.6707963f, true},
      {"eclipse: star 1 in front", 4.6123890f, false},
  };
  for (const Case& c : cases) {
    Bench bench;
    // the layout's background
    bench.sim->graphics.SetViewport(kEclipseView.left, kEclipseView.top, kEclipseView.right,
                                    kEclipseView.bottom, PaletteIndex::kLightGrey);
    bench.sim->graphics.ResetViewport();
    bench.sim->params.iDeg = 90;
    bench.sim->params.anomalyStart = bench.sim->params.anomalyEnd = c.nu;  // a single step
    bench.Run();
    const OutlineParts parts = Star2OutlineParts(bench.sim->graphics);
    EXPECT_EQ(parts.onDisc > 0, c.seenOnDisc) << c.name;
    EXPECT_GT(parts.offDisc, 0) << c.name;
    EXPECT_GT(CountColour(bench.sim->graphics, kEclipseView, 14), 0) << c.name;
  }
}

TEST(SweepOrbit, TwoRunsInARowDrawTheSameCurves) {
  Bench bench;
  bench.Run();
  const Graphics& g = bench.sim->graphics;
  const int separation = CountColour(g, kSeparationPlot, kRunColour);
  const int light = CountColour(g, kLightCurvePlot, kRunColour);
  bench.sim->params.colour = 3;
  bench.Run();
  EXPECT_EQ(CountColour(g, kSeparationPlot, kRunColour), 0);
  EXPECT_EQ(CountColour(g, kLightCurvePlot, kRunColour), 0);
  EXPECT_EQ(CountColour(g, kSeparationPlot, 3), separation);
  EXPECT_EQ(CountColour(g, kLightCurvePlot, 3), light);
}

TEST(SweepOrbit, SmallQMakesOneUnjoinedStepAtPeriastron) {
  Bench bench;
  bench.sim->params.q = 0.15f;  // below 1 / 6.2831850
  bench.sim->run.prevSep = {12, 1};
  bench.sim->run.prevLight = {12, 1};
  bench.Run();
  ASSERT_EQ(bench.platform.samples.size(), 1u);
  EXPECT_EQ(bench.platform.samples[0].separation.x, 0.0f);
  const Graphics& g = bench.sim->graphics;
  EXPECT_EQ(CountColour(g, kSeparationPlot, kRunColour), 1) << "a point, no line";
  EXPECT_EQ(CountColour(g, kLightCurvePlot, kRunColour), 1) << "a point, no line";
}

TEST(SweepOrbit, NegativeQDrawsOnlyTheLabels) {
  Bench bench;
  bench.sim->params.q = -50;
  bench.sim->run.prevStar2 = {0.5f, 0.25f};
  bench.Run();
  EXPECT_TRUE(bench.platform.samples.empty());
  const Graphics& g = bench.sim->graphics;
  EXPECT_EQ(CountColour(g, kScreen, kRunColour), 0);
  EXPECT_EQ(CountColour(g, kScreen, 14), 0);
  EXPECT_GT(CountColour(g, kScreen, 8), 0);
  EXPECT_EQ(bench.sim->run.connectFlag, 0.0f);
  EXPECT_EQ(bench.sim->run.prevStar2.x, 0.5f);
  EXPECT_TRUE(g.world().yDown) << "the labels' screen-form window is the last one set";
}

TEST(CountSweepSteps, StopsAtTheLimitWhenNuNoLongerAdvancesOrAtTheBound) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float q;
    long long steps;
  };
  const Case cases[] = {
      {50, 315},
      {1, 7},
      {0.15f, 1},
      {0, 1},  // 1/0 is an infinite step: one step at nu = 0
      {-0.0f, 0},
      {-50, 0},
      {inf, 1},  // a step of 0: nu does not advance
      {-inf, 1},
      {nan, 0},
      {1e-30f, 1},
      {1e7f, kMaxSweepSteps},
      {1e30f, kMaxSweepSteps},
  };
  for (const Case& c : cases) {
    SystemParams params;
    SetDefaults(params);
    params.q = c.q;
    EXPECT_EQ(CountSweepSteps(params), c.steps) << c.q;
  }
}

TEST(CountSweepSteps, RunsQOf50000InFull) {
  SystemParams params;
  SetDefaults(params);
  params.q = 50000;
  const long long steps = CountSweepSteps(params);
  // Rounding in the accumulation of nu makes the steps a little longer.
  EXPECT_GT(steps, 313000);
  EXPECT_LT(steps, 314200);
  EXPECT_LT(steps, kMaxSweepSteps);
}

// Values the formulas leave without meaning: every run ends normally, and a
// view whose window would be empty or unbounded stays undrawn.
TEST(SweepOrbit, DegenerateValuesEndTheRunNormally) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(SystemParams&)> set;
    long long steps;
    bool separation, light, eclipse;
  };
  // clang-format off
  const Case cases[] = {
      {"q 0", [](SystemParams& p) { p.q = 0; }, 1, true, true, true},
      {"q -0", [](SystemParams& p) { p.q = -0.0f; }, 0, false, false, false},
      {"q infinite", [=](SystemParams& p) { p.q = inf; }, 1, true, true, true},
      {"q NaN", [=](SystemParams& p) { p.q = nan; }, 0, false, false, false},
      {"t 0", [](SystemParams& p) { p.t = 0; }, 315, false, false, true},
      {"t negative", [](SystemParams& p) { p.t = -25; }, 315, true, true, true},
      {"t 1e38", [](SystemParams& p) { p.t = 1e38f; }, 315, true, true, true},
      {"t infinite", [=](SystemParams& p) { p.t = inf; }, 315, false, false, true},
      {"t NaN", [=](SystemParams& p) { p.t = nan; }, 315, false, false, true},
      {"l1 + l2 = 0", [](SystemParams& p) { p.l2 = -1; }, 315, true, false, true},
      {"l1, l2 overflowing", [](SystemParams& p) { p.l1 = p.l2 = 3e38f; }, 315, true, false, true},
      {"l1 infinite", [=](SystemParams& p) { p.l1 = inf; }, 315, true, false, true},
      {"r1 = r2 = 0", [](SystemParams& p) { p.r1 = p.r2 = 0; }, 315, true, true, false},
      {"r1 0 edge-on", [](SystemParams& p) { p.r1 = 0; p.iDeg = 90; }, 315, true, true, true},
      {"r2 0 edge-on", [](SystemParams& p) { p.r2 = 0; p.iDeg = 90; }, 315, true, true, true},
      {"r1 1e30", [](SystemParams& p) { p.r1 = 1e30f; }, 315, true, true, true},
      {"r1 1e38", [](SystemParams& p) { p.r1 = 1e38f; }, 315, true, true, false},
      // Star 1 hides a star 2 whose area overflows: its fraction has no value.
      {"r2 1e20", [](SystemParams& p) { p.r2 = 1e20f; }, 315, true, false, true},
      {"r2 infinite", [=](SystemParams& p) { p.r2 = inf; }, 315, true, false, false},
      // A negative radius draws no circle: star 1 shows nowhere in the eclipse view.
      {"radii negative", [](SystemParams& p) { p.r1 = -0.1f; p.r2 = -0.01f; p.iDeg = 90; }, 315,
       true, true, false},
      {"e next to 1", [](SystemParams& p) { p.e = std::nextafter(1.0f, 0.0f); }, 315, true, true,
       true},
      {"huge angles", [](SystemParams& p) { p.wDeg = p.iDeg = p.oDeg = 1e30f; }, 315, true, true,
       true},
      {"colour out of range", [](SystemParams& p) { p.colour = 1e30f; }, 315, true, true, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    Bench bench;
    c.set(bench.sim->params);
    const int colour = static_cast<int>(ToInt16(bench.sim->params.colour)) & 15;
    ASSERT_NO_THROW(bench.Run()) << c.name;
    EXPECT_EQ(static_cast<long long>(bench.platform.samples.size()), c.steps) << c.name;
    const Graphics& g = bench.sim->graphics;
    EXPECT_EQ(CountColour(g, kSeparationPlot, colour) > 0, c.separation) << c.name;
    EXPECT_EQ(CountColour(g, kLightCurvePlot, colour) > 0, c.light) << c.name;
    EXPECT_EQ(CountColour(g, kEclipseView, 14) > 0, c.eclipse) << c.name;
    if (c.light) {
      for (const auto& s : bench.platform.samples) {
        EXPECT_TRUE(std::isfinite(s.light.y)) << c.name << " at " << s.step;
      }
    }
  }
}

}  // namespace
}  // namespace ebsim
