// The reader of measured light curves: each TESS light curve of the shared
// observations (FITS, about 19,000 rows of 2-minute cadence), and a table of
// 20,000 rows as the program writes one; the goal for the table is under
// 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "services/observed_file.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// Every TESS light curve kept with the tests.
std::vector<fs::path> LightCurveFiles() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(EBSIM_SOURCE_DIR) / "tests/data/observations"))
    if (entry.path().extension() == ".fits") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

void BM_ReadFitsLightCurve(benchmark::State& state, const std::string& path) {
  std::size_t points = 0;
  for (auto _ : state) {
    const ObservedCurve curve = ReadObservedFile(path);
    points = curve.time_days.size();
    benchmark::DoNotOptimize(curve.flux.data());
  }
  state.counters["points"] = static_cast<double>(points);
}

// A table of `rows` rows of 2-minute cadence, as ObservedTableText writes it:
// times of BTJD to the full precision of a double, fluxes near 1.
std::string TableOfRows(std::size_t rows) {
  ObservedCurve curve;
  curve.name = "TIC 199574208";
  for (std::size_t k = 0; k < rows; ++k) {
    curve.time_days.push_back(1955.796135845538 + static_cast<double>(k) * (2.0 / 1440));
    curve.flux.push_back(static_cast<float>(1 + 0.01 * std::sin(static_cast<double>(k) * 0.37)));
  }
  return ObservedTableText(curve);
}

void BM_ReadTable(benchmark::State& state) {
  const std::string table = TableOfRows(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const ObservedCurve curve = ReadObservedBytes(table, "table.csv");
    benchmark::DoNotOptimize(curve.flux.data());
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                          static_cast<long long>(table.size()));
}
BENCHMARK(BM_ReadTable)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ObservedTableText(benchmark::State& state) {
  const ObservedCurve curve =
      ReadObservedBytes(TableOfRows(static_cast<std::size_t>(state.range(0))), "table.csv");
  for (auto _ : state) benchmark::DoNotOptimize(ObservedTableText(curve).size());
}
BENCHMARK(BM_ObservedTableText)->Arg(20000)->Unit(benchmark::kMillisecond);

// One benchmark per light curve, named after its file.
const bool kFitsBenchmarksRegistered = [] {
  for (const fs::path& file : LightCurveFiles())
    benchmark::RegisterBenchmark(("BM_ReadFitsLightCurve/" + file.stem().string()).c_str(),
                                 BM_ReadFitsLightCurve, file.string())
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace ebsim
