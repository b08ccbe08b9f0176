#include "core/simulation/observed_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/simulation/system_params.h"
#include "core/simulation/time_from_anomaly.h"

namespace ebsim {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

SystemParams CircularOrbit(float period) {
  SystemParams params;
  SetDefaults(params);
  params.t = period;
  params.e = 0;
  params.l1 = 0.6f;
  params.l2 = 0.4f;
  return params;
}

ObservedLight Curve(std::vector<double> times, std::vector<float> flux, double epoch) {
  ObservedLight observed;
  observed.curve.name = "test";
  observed.curve.time_days = std::move(times);
  observed.curve.flux = std::move(flux);
  observed.epoch_days = epoch;
  return observed;
}

TEST(PrimaryMinimumTau, IsTheTimeOfTrueAnomalyNinetyDegreesLessW) {
  SystemParams params = CircularOrbit(10);
  // w = 0: star 2 in front at nu = 90 degrees, a quarter period after periastron.
  EXPECT_NEAR(PrimaryMinimumTau(params), 2.5f, 1e-5f);
  // w = 90 degrees: at periastron itself.
  params.w = params.pi / 2;
  EXPECT_NEAR(PrimaryMinimumTau(params), 0.0f, 1e-5f);
  // w = 180 degrees: nu = -90 degrees is 270 degrees, three quarters on.
  params.w = params.pi;
  EXPECT_NEAR(PrimaryMinimumTau(params), 7.5f, 1e-5f);
  // An eccentric orbit: the time Kepler's equation gives at that anomaly.
  params.e = 0.5f;
  params.w = 0;
  EXPECT_EQ(PrimaryMinimumTau(params), TimeFromAnomaly(params.pi / 2, 0.5f, 10, params.pi));
}

TEST(FoldObserved, PutsTheEpochAtThePrimaryMinimumAndEveryCycleOnTheSamePhase) {
  const SystemParams params = CircularOrbit(10);  // tau1 = 2.5
  const ObservedLight observed =
      Curve({1000, 1001, 1010, 1023, 990, 1009.5}, {0.5f, 1, 0.5f, 1, 0.5f, 1}, 1000);
  std::vector<FoldedPoint> points = FoldObserved(observed, params);
  ASSERT_EQ(points.size(), 6u);
  std::sort(points.begin(), points.end(),
            [](const FoldedPoint& a, const FoldedPoint& b) { return a.tau < b.tau; });
  // 1009.5 is half a day before a cycle's epoch: tau 2.5 - 0.5.
  const float expectedTau[] = {2.0f, 2.5f, 2.5f, 2.5f, 3.5f, 5.5f};
  const float expectedLight[] = {1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f};
  for (std::size_t at = 0; at < points.size(); ++at) {
    EXPECT_NEAR(points[at].tau, expectedTau[at], 1e-4f) << "point " << at;
    EXPECT_FLOAT_EQ(points[at].light, expectedLight[at]) << "point " << at;  // flux * (l1 + l2)
  }
}

TEST(FoldObserved, GivesNothingWithoutAPeriodToFoldOn) {
  const ObservedLight observed = Curve({1, 2}, {1, 1}, 0);
  for (const float period : {0.0f, -3.0f, kNaN, std::numeric_limits<float>::infinity()})
    EXPECT_TRUE(FoldObserved(observed, CircularOrbit(period)).empty()) << "period " << period;
}

TEST(DefaultEpoch, TakesTheTablesOwnElseTheFaintestOfTheRunningMedian) {
  ObservedCurve curve;
  curve.time_days = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A single low outlier at t = 1 and a real dip of three points around t = 7:
  // the median passes over the outlier and finds the dip.
  curve.flux = {1, 0.1f, 1, 1, 1, 1, 0.7f, 0.6f, 0.7f, 1};
  EXPECT_NEAR(DefaultEpoch(curve), 7, 1);
  curve.epoch_days = 2.25;
  EXPECT_EQ(DefaultEpoch(curve), 2.25);
  ObservedCurve single;
  single.time_days = {42};
  single.flux = {1};
  EXPECT_EQ(DefaultEpoch(single), 42);
}

TEST(FitRms, IsZeroOnTheModelItselfAndMeasuresAnOffset) {
  // A model of four steps over a period of 4: light 1, 2, 1, 0 at tau 0..3,
  // closed by its first step one period later.
  const std::vector<Point> steps = {{0, 1}, {1, 2}, {2, 1}, {3, 0}};
  const std::vector<FoldedPoint> onModel = {{0, 1}, {0.5f, 1.5f}, {2.5f, 0.5f}, {3.5f, 0.5f}};
  EXPECT_EQ(FitRms(onModel, steps, 4, 2), 0);
  // Every point 0.2 above the model: RMS 0.2, divided by the total light of 2.
  std::vector<FoldedPoint> above = onModel;
  for (FoldedPoint& point : above) point.light += 0.2f;
  EXPECT_NEAR(FitRms(above, steps, 4, 2), 0.1, 1e-6);
}

TEST(FitRms, IsNaNWhereThereIsNothingToCompare) {
  const std::vector<Point> steps = {{0, 1}, {1, 1}};
  const std::vector<FoldedPoint> points = {{0.5f, 1}};
  struct Case {
    const char* what;
    std::vector<FoldedPoint> points;
    std::vector<Point> steps;
    float period, totalLight;
  };
  const Case cases[] = {
      {"no point", {}, steps, 2, 1},
      {"no step", points, {}, 2, 1},
      {"no period", points, steps, 0, 1},
      {"no light", points, steps, 2, 0},
      {"a step that is no number", points, {{0, 1}, {1, kNaN}}, 2, 1},
      {"a point that is no number", {{kNaN, 1}}, steps, 2, 1},
      {"steps whose times fall", points, {{0, 1}, {1, 1}, {0.5f, 1}}, 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(std::isnan(FitRms(c.points, c.steps, c.period, c.totalLight))) << c.what;
}

// The fit the slow way: each point's segment by a walk over every node of
// the closed model, the same interpolation and the same sum in the same
// order.
double SlowFitRms(const std::vector<FoldedPoint>& points, const std::vector<Point>& steps, double t,
                  double light) {
  std::vector<double> taus = {static_cast<double>(steps.back().x) - t};
  std::vector<double> lights = {steps.back().y};
  for (const Point& step : steps) {
    taus.push_back(step.x);
    lights.push_back(step.y);
  }
  taus.push_back(static_cast<double>(steps.front().x) + t);
  lights.push_back(steps.front().y);
  const std::size_t last = taus.size() - 1;
  double sum = 0;
  for (const FoldedPoint& point : points) {
    const double tau = point.tau;
    std::size_t k = 0;
    while (k + 1 < last && taus[k + 1] <= tau) ++k;
    const double t0 = taus[k], t1 = taus[k + 1];
    const double model = t1 > t0 ? lights[k] + (lights[k + 1] - lights[k]) *
                                                   std::clamp((tau - t0) / (t1 - t0), 0.0, 1.0)
                                 : lights[k + 1];
    const double residual = (point.light - model) / light;
    sum += residual * residual;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

// However the points come (in time order over several periods, with gaps,
// in no order at all, beyond both ends of the model) and however uneven the
// model's steps, each point meets its own segment: the fit is the slow
// walk's to the last bit.
TEST(FitRms, FindsEachPointsSegmentInAnyOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  const float period = 3;
  std::vector<Point> steps;
  for (float tau = 0.01f; tau < period; tau += 0.002f + 0.05f * unit(random) * unit(random))
    steps.push_back({tau, 1 - 0.5f * unit(random)});
  steps.push_back(steps.back());  // a repeated node: a segment of no width
  std::vector<FoldedPoint> inOrder, withGaps, anyOrder;
  for (int k = 0; k < 6000; ++k) {
    const float tau = std::fmod(static_cast<float>(k) * 0.0017f, period);
    inOrder.push_back({tau, unit(random)});
    if (k % 500 < 100) withGaps.push_back(inOrder.back());
    anyOrder.push_back({period * (1.2f * unit(random) - 0.1f), unit(random)});
  }
  for (const auto* points : {&inOrder, &withGaps, &anyOrder}) {
    const double fit = FitRms(*points, steps, period, 1.5f);
    EXPECT_EQ(fit, SlowFitRms(*points, steps, period, 1.5f));
    EXPECT_GT(fit, 0);
  }
}

}  // namespace
}  // namespace ebsim
