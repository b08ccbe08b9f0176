#include "core/analysis/light_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/simulation/observed_fold.h"
#include "core/simulation/orbit_sweep.h"
#include "core/simulation/system_params.h"
#include "support/portable_random.h"

namespace ebsim {
namespace {

class SilentPlatform final : public Platform {
 public:
  std::string PollKey() override { return ""; }
  void Idle() override {}
  char ReadKey() override { return 0; }
  void PlayTone(const ToneRequest&) override {}
  void RunShellCommand(const std::string&, Graphics&) override {}
  void StepDone(long long, long long) override {}
  void Present() override {}
  void RestoreDisplay() override {}
};

class NoDrawing final : public RunDrawing {
 public:
  void RunStarted(int) override {}
  void ObservedFolded(const std::vector<FoldedPoint>&) override {}
  void StepReached(const Position&) override {}
};

class StepRecorder final : public StepObserver {
 public:
  std::vector<StepValues> steps;
  void RunStarted(int) override {}
  void StepDrawn(long long, const StepValues& values) override { steps.push_back(values); }
  void RunEnded() override {}
};

struct Orbit {
  const char* name;
  float r1, r2, iDeg, e, wDeg, l1, l2;
  // The least light of the orbit as a fraction of l1 + l2, where the
  // geometry fixes it (a total eclipse), else NaN.
  double faintest;
};

constexpr double kNoFixedMinimum = std::numeric_limits<double>::quiet_NaN();

const Orbit kOrbits[] = {
    {"circular edge-on", 0.2f, 0.1f, 90, 0, 0, 0.6f, 0.4f, kNoFixedMinimum},
    {"inclined", 0.15f, 0.1f, 83, 0, 0, 0.7f, 0.3f, kNoFixedMinimum},
    {"eccentric", 0.1f, 0.08f, 89, 0.5f, 30, 0.55f, 0.45f, kNoFixedMinimum},
    {"very eccentric", 0.02f, 0.015f, 89.5f, 0.95f, 250, 0.5f, 0.5f, kNoFixedMinimum},
    {"grazing", 0.1f, 0.1f, 79.6f, 0, 0, 0.5f, 0.5f, kNoFixedMinimum},
    // Star 2 wholly behind star 1: only l1 is left.
    {"total eclipse", 0.2f, 0.05f, 90, 0.1f, 120, 0.8f, 0.2f, 0.8},
    {"no eclipse", 0.1f, 0.1f, 60, 0.2f, 45, 0.5f, 0.5f, kNoFixedMinimum},
};

SystemParams ParamsOf(const Orbit& orbit, float q, float period) {
  SystemParams params;
  SetDefaults(params);
  params.r1 = orbit.r1;
  params.r2 = orbit.r2;
  params.iDeg = orbit.iDeg;
  params.e = orbit.e;
  params.wDeg = orbit.wDeg;
  params.l1 = orbit.l1;
  params.l2 = orbit.l2;
  params.q = q;
  params.t = period;
  ApplyAngleRule(params);
  return params;
}

// Every step of a run of `params`, as the sweep stores them.
std::vector<StepValues> SweptSteps(const SystemParams& params) {
  auto sim = std::make_unique<Simulator>();
  SilentPlatform platform;
  StepRecorder recorder;
  sim->AttachPlatform(platform);
  sim->params = params;
  sim->stepObserver = &recorder;
  NoDrawing drawing;
  SweepOrbit(*sim, drawing);
  return recorder.steps;
}

// At the time of every step of a run the model gives the run's light: the
// same orbit, the same eclipses, the same share of the light.
TEST(LightModel, GivesTheSweepsLightAtTheTimeOfEveryStep) {
  constexpr float kPeriod = 10;
  for (const Orbit& orbit : kOrbits) {
    const SystemParams params = ParamsOf(orbit, 2000, kPeriod);
    const std::vector<StepValues> steps = SweptSteps(params);
    ASSERT_GT(steps.size(), 12000u) << orbit.name;
    FitValues values = FitValuesOf(params, 0);
    // Folded on the primary minimum's own time since periastron, the
    // observed time is the time since periastron.
    values.epoch = PrimaryMinimumTauInDouble(values);
    const LightModel model(values);
    ASSERT_TRUE(model.valid()) << orbit.name;
    const double total = static_cast<double>(params.l1) + params.l2;
    double worst = 0, faintest = 1;
    int eclipsed = 0;
    for (const StepValues& step : steps) {
      const double light = model.At(step.tau);
      // The step's time is a float a few roundings from the exact time of
      // its true anomaly; where the light changes fast (an eclipse near
      // periastron of an eccentric orbit) that moves it by more than 1e-5.
      const double ulp = std::nextafter(step.tau, 2 * kPeriod) - step.tau;
      const double slope = (model.At(step.tau + 1e-6) - model.At(step.tau - 1e-6)) / 2e-6;
      const double rounding = 4 * ulp * std::fabs(slope);
      worst = std::max(worst, std::fabs(light - step.light / total) - rounding);
      faintest = std::min(faintest, light);
      eclipsed += light < 1;
    }
    EXPECT_LT(worst, 1e-5) << orbit.name;
    if (std::string(orbit.name) == "no eclipse") {
      EXPECT_EQ(eclipsed, 0) << orbit.name;
    } else {
      EXPECT_GT(eclipsed, 100) << orbit.name;
    }
    if (!std::isnan(orbit.faintest)) {
      EXPECT_NEAR(faintest, orbit.faintest, 1e-7) << orbit.name;
    }
  }
}

// An observation at time T is where the observations screen folds it: the
// model at T equals the model of the same orbit at the time since
// periastron FoldObserved gives T, and the epoch is a primary minimum.
TEST(LightModel, PutsAnObservationWhereTheFoldPutsIt) {
  for (const Orbit& orbit : kOrbits) {
    const SystemParams params = ParamsOf(orbit, 50, 2.5f);
    ObservedLight observed;
    observed.epoch_days = 1739.9292707;
    PortableRandom random(7);
    for (int k = 0; k < 2000; ++k) {
      observed.curve.time_days.push_back(random.Uniform(1900, 1930));
      observed.curve.flux.push_back(1);
    }
    std::sort(observed.curve.time_days.begin(), observed.curve.time_days.end());
    const std::vector<FoldedPoint> folded = FoldObserved(observed, params);
    const FitValues values = FitValuesOf(params, observed.epoch_days);
    FitValues sinceEpoch = values;
    sinceEpoch.epoch = PrimaryMinimumTauInDouble(values);
    const LightModel model(values), modelOfTau(sinceEpoch);
    for (std::size_t k = 0; k < folded.size(); ++k) {
      ASSERT_NEAR(model.At(observed.curve.time_days[k]), modelOfTau.At(folded[k].tau), 1e-4)
          << orbit.name << " at " << observed.curve.time_days[k];
    }
    // The primary minimum: star 2 in front, nearest to star 1's centre.
    const double atEpoch = model.At(observed.epoch_days);
    for (const double offset : {-0.001, 0.001}) {
      EXPECT_LE(atEpoch, model.At(observed.epoch_days + offset)) << orbit.name;
    }
  }
}

TEST(LightModel, RefusesValuesWithoutAnOrbit) {
  FitValues values;
  values.r1 = values.r2 = 0.1;
  values.iDeg = 90;
  values.share = 0.5;
  values.period = 1;
  struct Case {
    const char* what;
    double e, period;
  };
  const Case cases[] = {{"e = 1", 1, 1},
                        {"e < 0", -0.1, 1},
                        {"no period", 0, 0},
                        {"a period of no number", 0, std::nan("")}};
  for (const Case& c : cases) {
    values.e = c.e;
    values.period = c.period;
    const LightModel model(values);
    EXPECT_FALSE(model.valid()) << c.what;
    EXPECT_TRUE(std::isnan(model.At(0.25))) << c.what;
  }
}

}  // namespace
}  // namespace ebsim
