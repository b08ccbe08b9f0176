// Whole sessions on the headless platform: a run as the palette key starts it,
// the layout, and the start-up up to the first complete frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "core/panel/command_loop.h"
#include "core/panel/layout.h"
#include "core/panel/run_simulator.h"
#include "core/program_error.h"
#include "frontends/headless/headless_platform.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// The shipped data folder when it holds a configuration, else a small one of
// our own, so that the start-up reads real files either way.
void EnterDataFolder() {
  static const bool entered = [] {
    fs::path folder = fs::path(EBSIM_SOURCE_DIR) / "data";
    if (!fs::exists(folder / "Config.ecl")) {
      folder = fs::temp_directory_path() / ("ebsim-bench-" + std::to_string(getpid()));
      fs::create_directories(folder);
      std::ofstream(folder / "Config.ecl") << "texts.txt\nhelp.txt\n";
      std::ofstream(folder / "texts.txt")
          << "PERIOD\nLIGHT\nSEPARATION\nEXIT\nCLEAR\nBINARY STAR\nFOR THE CLASS\nTIME\nINFO\n";
      std::ofstream(folder / "help.txt") << "help\n";
    }
    fs::current_path(folder);
    return true;
  }();
  (void)entered;
}

// Runs the simulator until the script is used up; the headless ending.
void RunToEndOfScript(Simulator& sim, const std::vector<std::string>& keys) {
  HeadlessPlatform platform(keys);
  sim.AttachPlatform(platform);
  try {
    (void)CommandLoop(sim);
  } catch (const ScriptEnded&) {
  }
  sim.DetachPlatform();
}

// A simulator after its start: files read, layout drawn, waiting for a key.
std::unique_ptr<Simulator> StartedSimulator() {
  EnterDataFolder();
  auto sim = std::make_unique<Simulator>();
  HeadlessPlatform platform({});
  sim->AttachPlatform(platform);
  try {
    StartUp(*sim);
  } catch (const ScriptEnded&) {
  }
  sim->DetachPlatform();
  return sim;
}

void RunKeyRepeatedly(benchmark::State& state, float q) {
  const auto sim = StartedSimulator();
  sim->params.q = q;
  for (auto _ : state) {
    RunToEndOfScript(*sim, {"3"});
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
}

void HeadlessDefaultRun(benchmark::State& state) { RunKeyRepeatedly(state, 50); }
BENCHMARK(HeadlessDefaultRun)->Unit(benchmark::kMicrosecond);

void HeadlessRunAtQ50000(benchmark::State& state) { RunKeyRepeatedly(state, 50000); }
BENCHMARK(HeadlessRunAtQ50000)->Unit(benchmark::kMillisecond);

void HeadlessDrawLayout(benchmark::State& state) {
  const auto sim = StartedSimulator();
  for (auto _ : state) {
    sim->graphics.ResetViewport();
    sim->graphics.ResetWorldWindow();
    DrawLayout(*sim);
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
}
BENCHMARK(HeadlessDrawLayout)->Unit(benchmark::kMicrosecond);

// From nothing to the start screen: a new simulator, the configuration and
// texts read, the screen set up and the layout drawn, up to the first wait.
void StartUpToFirstFrame(benchmark::State& state) {
  EnterDataFolder();
  for (auto _ : state) {
    auto sim = std::make_unique<Simulator>();
    HeadlessPlatform platform({});
    sim->AttachPlatform(platform);
    try {
      StartUp(*sim);
    } catch (const ScriptEnded&) {
    }
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
}
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ebsim
