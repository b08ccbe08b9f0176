// The conversions between numbers and text, and the reading of the start-up
// files: each run labels its plots with NumberToText, each entry goes through
// TextToNumber, each start reads Config.ecl and the texts file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <string>

#include "app/start_up.h"
#include "core/numbers/number_text.h"
#include "core/simulation/simulator.h"

namespace {

constexpr std::array<float, 6> kValues = {25.0f, 0.5f, 0.3f, 10.1f, 0.01f, 1e20f};
constexpr std::array<const char*, 6> kTexts = {"25",     " -.5",      "1.2E-3",
                                               "&HFFFF", "123456789", "abc"};

void BM_NumberToText(benchmark::State& state) {
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ebsim::NumberToText(kValues[k]));
    k = (k + 1) % kValues.size();
  }
}
BENCHMARK(BM_NumberToText);

void BM_TextToNumber(benchmark::State& state) {
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ebsim::TextToNumber(kTexts[k]));
    k = (k + 1) % kTexts.size();
  }
}
BENCHMARK(BM_TextToNumber);

void BM_ReadStartupFiles(benchmark::State& state) {
  if (chdir(EBSIM_SOURCE_DIR "/data") != 0) {
    state.SkipWithError("no data folder");
    return;
  }
  ebsim::Simulator sim;
  for (auto _ : state) {
    ebsim::ReadStartupFiles(sim);
    benchmark::DoNotOptimize(sim.texts);
  }
}
BENCHMARK(BM_ReadStartupFiles);

}  // namespace
