// Whole runs of the orbit sweep on a simulator whose platform does nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "simulation/orbit_sweep.h"
#include "simulation/system_params.h"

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

std::unique_ptr<Simulator> ReadySimulator(SilentPlatform& platform, float q, float iDeg) {
  auto sim = std::make_unique<Simulator>();
  sim->platformPtr = &platform;
  sim->graphics.SetScreenMode(12);
  sim->graphics.ClearScreen();
  SetDefaults(sim->params);
  sim->texts.entries = {"TIME", "LIGHT", "SEPARATION", "", "", "", "", "", ""};
  sim->params.q = q;
  sim->params.iDeg = iDeg;
  ApplyAngleRule(sim->params);
  sim->params.colour = 2;
  return sim;
}

void RunRepeatedly(benchmark::State& state, float q, float iDeg) {
  SilentPlatform platform;
  const auto sim = ReadySimulator(platform, q, iDeg);
  for (auto _ : state) {
    sim->run.connectFlag = 0;
    SweepOrbit(*sim);
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
  state.counters["steps"] = static_cast<double>(CountSweepSteps(sim->params));
}

void DefaultRun(benchmark::State& state) { RunRepeatedly(state, 50, 0); }
void EdgeOnRun(benchmark::State& state) { RunRepeatedly(state, 50, 90); }
void RunAtQ50000(benchmark::State& state) { RunRepeatedly(state, 50000, 90); }
void RunAtTheStepBound(benchmark::State& state) { RunRepeatedly(state, 1e7f, 90); }

BENCHMARK(DefaultRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgeOnRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunAtQ50000)->Unit(benchmark::kMillisecond);
BENCHMARK(RunAtTheStepBound)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ebsim
