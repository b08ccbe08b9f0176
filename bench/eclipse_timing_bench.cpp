// The automatic epoch: the primary minimum nearest the middle of a light
// curve, timed from the shape of its eclipse. On 20,000 points of 2-minute
// cadence (about 28 days, 19 orbits of 1.5 days), with and without the
// period known, and on CM Dra's TESS file; the goal is under 5 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "core/simulation/eclipse_timing.h"
#include "core/simulation/observed_fold.h"
#include "services/observed_file.h"

namespace ebsim {
namespace {

constexpr double kPeriodDays = 1.5;

// Two dips a period apart, the primary 0.45 deep and the secondary 0.3, each
// lasting 0.1 of the period, on noise of 0.002.
ObservedCurve SyntheticCurve(std::size_t points) {
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 0.002);
  ObservedCurve curve;
  for (std::size_t k = 0; k < points; ++k) {
    const double t = 1955.8 + static_cast<double>(k) * (2.0 / 1440);
    const double phase = std::remainder(t - 1956.1, kPeriodDays) / kPeriodDays;
    const double primary = std::max(0.0, 1 - std::fabs(phase) / 0.05);
    const double secondary = std::max(0.0, 1 - std::fabs(std::fabs(phase) - 0.5) / 0.05);
    curve.time_days.push_back(t);
    curve.flux.push_back(static_cast<float>(1 - 0.45 * std::sqrt(primary) -
                                            0.3 * std::sqrt(secondary) + noise(random)));
  }
  return curve;
}

void BM_AutomaticEpoch(benchmark::State& state) {
  const ObservedCurve curve = SyntheticCurve(static_cast<std::size_t>(state.range(0)));
  const std::optional<double> period =
      state.range(1) != 0 ? std::optional(kPeriodDays) : std::nullopt;
  for (auto _ : state) benchmark::DoNotOptimize(DefaultEpoch(curve, period));
  state.SetItemsProcessed(static_cast<long long>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AutomaticEpoch)->Args({20000, 1})->Args({20000, 0})->Unit(benchmark::kMillisecond);

void BM_AutomaticEpochOfCmDra(benchmark::State& state) {
  const ObservedCurve curve = ReadObservedFile(
      std::string(EBSIM_SOURCE_DIR) +
      "/tests/data/observations/tess2020106103520-s0024-0000000199574208-0180-s_lc.fits");
  for (auto _ : state) benchmark::DoNotOptimize(DefaultEpoch(curve, 1.2683892));
  state.counters["points"] = static_cast<double>(curve.flux.size());
}
BENCHMARK(BM_AutomaticEpochOfCmDra)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ebsim
