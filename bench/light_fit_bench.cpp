// The model of the light at 20,000 observed times and a fit to them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/analysis/light_fit.h"
#include "core/analysis/light_model.h"
#include "synthetic_sector.h"

namespace ebsim {
namespace {

FitValues Truth() { return CmDraLikePair(1739.93); }

ObservedCurve Observations() { return TwoMinuteSector(Truth()); }

void ModelAtTwentyThousandTimes(benchmark::State& state) {
  const ObservedCurve curve = Observations();
  std::vector<double> lights;
  for (auto _ : state) {
    ModelLights(Truth(), curve.time_days, lights);
    benchmark::DoNotOptimize(lights.data());
  }
}

// A start 20 % off: i by 20 % in cos i, the epoch by 20 % of the eclipse's
// width.
FitValues StartOff(const FitValues& truth) {
  FitValues start = truth;
  start.r1 *= 1.2;
  start.r2 *= 0.8;
  start.share *= 1.2;
  start.iDeg = std::acos(1.2 * std::cos(truth.iDeg * 3.14159265 / 180)) * 180 / 3.14159265;
  start.epoch += 0.2 * (truth.r1 + truth.r2) / 3.14159 * truth.period;
  return start;
}

void Fit(benchmark::State& state, const FitValues& start, FitParameterSet free) {
  const ObservedCurve curve = Observations();
  FitResult result;
  for (auto _ : state) {
    result = FitLight(curve, start, free);
    benchmark::DoNotOptimize(result.rms);
  }
  state.counters["iterations"] = result.iterations;
  state.counters["ending"] = static_cast<double>(result.ending);
  state.counters["rms"] = result.rms;
}

FitParameterSet FiveValues() {
  FitParameterSet free;
  for (const FitParameter p : {FitParameter::kR1, FitParameter::kR2, FitParameter::kI,
                               FitParameter::kShare, FitParameter::kEpoch})
    free.Add(p);
  return free;
}

// r1, r2, i, the share and the epoch from a start 20 % off.
void FitFiveValuesToTwentyThousandPoints(benchmark::State& state) {
  Fit(state, StartOff(Truth()), FiveValues());
}

// The same with e and w free too (fitted as e cos w and e sin w), from e and
// w 20 % off as well.
void FitFiveValuesAndEAndWToTwentyThousandPoints(benchmark::State& state) {
  FitValues start = StartOff(Truth());
  start.e *= 0.8;
  start.wDeg *= 1.2;
  FitParameterSet free = FiveValues();
  free.Add(FitParameter::kE);
  free.Add(FitParameter::kW);
  Fit(state, start, free);
}

BENCHMARK(ModelAtTwentyThousandTimes)->Unit(benchmark::kMicrosecond);
BENCHMARK(FitFiveValuesToTwentyThousandPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(FitFiveValuesAndEAndWToTwentyThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ebsim
