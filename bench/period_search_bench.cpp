// The period search of 20,000 points spanning some 28 days, from 0.2 to 13
// days (the goal: under 1 s), and the timing of every eclipse of such a
// sector with the line through its primaries (the goal: under 50 ms), on a
// pair like CM Dra's and on CM Dra's own table.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/analysis/eclipse_minima.h"
#include "core/analysis/light_model.h"
#include "core/analysis/period_search.h"
#include "services/observed_file.h"
#include "synthetic_sector.h"

namespace ebsim {
namespace {

FitValues Pair() { return CmDraLikePair(1956.93); }

ObservedCurve Sector() { return TwoMinuteSector(Pair()); }

ObservedCurve CmDra() {
  return ReadObservedFile(std::string(EBSIM_SOURCE_DIR) + "/data/observations/cm-dra.csv");
}

void BM_PeriodSearchOfASector(benchmark::State& state) {
  const ObservedCurve curve = Sector();
  PeriodSearchOptions options;
  options.min_period_days = 0.2;
  options.max_period_days = 13;
  for (auto _ : state) benchmark::DoNotOptimize(SearchPeriod(curve, options));
}
BENCHMARK(BM_PeriodSearchOfASector)->Unit(benchmark::kMillisecond);

void BM_PeriodSearchOfCmDra(benchmark::State& state) {
  const ObservedCurve curve = CmDra();
  for (auto _ : state) benchmark::DoNotOptimize(SearchPeriod(curve));
}
BENCHMARK(BM_PeriodSearchOfCmDra)->Unit(benchmark::kMillisecond);

void BM_EveryMinimumOfASector(benchmark::State& state) {
  const ObservedCurve curve = Sector();
  const FitValues pair = Pair();
  for (auto _ : state) benchmark::DoNotOptimize(TimeEclipseMinima(curve, pair.period, pair.epoch));
}
BENCHMARK(BM_EveryMinimumOfASector)->Unit(benchmark::kMillisecond);

void BM_EveryMinimumOfCmDra(benchmark::State& state) {
  const ObservedCurve curve = CmDra();
  for (auto _ : state)
    benchmark::DoNotOptimize(TimeEclipseMinima(curve, *curve.period_days, *curve.epoch_days));
}
BENCHMARK(BM_EveryMinimumOfCmDra)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ebsim
