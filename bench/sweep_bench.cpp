// Whole runs of the orbit sweep on a simulator whose platform does nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/panel/observations_screen.h"
#include "core/panel/run_views.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/orbit_sweep.h"
#include "core/simulation/system_params.h"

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
  sim->AttachPlatform(platform);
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
    RunViews views(*sim);
    SweepOrbit(*sim, views);
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
  // A label, not a counter: the CSV form has one set of counter columns for
  // every benchmark of the program, and the others count no steps.
  state.SetLabel(std::to_string(CountSweepSteps(sim->params)) + " steps");
}

void DefaultRun(benchmark::State& state) { RunRepeatedly(state, 50, 0); }
void EdgeOnRun(benchmark::State& state) { RunRepeatedly(state, 50, 90); }
void RunAtQ50000(benchmark::State& state) { RunRepeatedly(state, 50000, 90); }
void RunAtTheStepBound(benchmark::State& state) { RunRepeatedly(state, 1e7f, 90); }

constexpr std::size_t kObservedPoints = 20000;

// The observed points at a two-minute cadence over some 28 days, a dip now
// and then.
ObservedLight TwentyThousandPoints() {
  ObservedLight observed;
  observed.curve.name = "bench";
  for (std::size_t k = 0; k < kObservedPoints; ++k) {
    observed.curve.time_days.push_back(1000 + static_cast<double>(k) * 2 / (24 * 60));
    observed.curve.flux.push_back(k % 97 < 5 ? 0.6f : 1.0f);
  }
  return observed;
}

// The edge-on pair at q = 200 that the runs with and without observations use.
std::unique_ptr<Simulator> ObservedPair(SilentPlatform& platform) {
  auto sim = ReadySimulator(platform, 200, 90);
  sim->params.r1 = 0.2f;
  sim->params.r2 = 0.1f;
  return sim;
}

// A run at q = 200 of an edge-on pair, without observations and with 20,000
// observed points folded under it and measured against it: the cost of the
// observations is the difference.
void RunAtQ200(benchmark::State& state, bool observing) {
  SilentPlatform platform;
  const auto sim = ObservedPair(platform);
  if (observing) sim->observed = TwentyThousandPoints();
  for (auto _ : state) {
    sim->run.connectFlag = 0;
    RunViews views(*sim);
    SweepOrbit(*sim, views);
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
}
void RunAtQ200WithoutObservations(benchmark::State& state) { RunAtQ200(state, false); }
void RunAtQ200With20000ObservedPoints(benchmark::State& state) { RunAtQ200(state, true); }
BENCHMARK(RunAtQ200WithoutObservations)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunAtQ200With20000ObservedPoints)->Unit(benchmark::kMicrosecond);

// The three parts of that difference on their own: folding the points,
// drawing them, and measuring them against a model curve of 200 steps.
void FoldOf20000Points(benchmark::State& state) {
  SilentPlatform platform;
  const auto sim = ObservedPair(platform);
  const ObservedLight observed = TwentyThousandPoints();
  for (auto _ : state) benchmark::DoNotOptimize(FoldObserved(observed, sim->params).data());
}
void DrawingOf20000Points(benchmark::State& state) {
  SilentPlatform platform;
  const auto sim = ObservedPair(platform);
  const std::vector<FoldedPoint> folded = FoldObserved(TwentyThousandPoints(), sim->params);
  RunViews views(*sim);
  views.RunStarted(2);
  for (auto _ : state) {
    views.ObservedFolded(folded);
    benchmark::DoNotOptimize(sim->graphics.pixels().data());
  }
}
void FitOf20000Points(benchmark::State& state) {
  SilentPlatform platform;
  const auto sim = ObservedPair(platform);
  const std::vector<FoldedPoint> folded = FoldObserved(TwentyThousandPoints(), sim->params);
  std::vector<Point> steps;
  for (int k = 0; k < 200; ++k)
    steps.push_back({sim->params.t * static_cast<float>(k) / 200, k % 20 < 2 ? 0.7f : 1.0f});
  for (auto _ : state) benchmark::DoNotOptimize(FitRms(folded, steps, sim->params.t, 1.0f));
}
// The whole observations screen with 20,000 points and a run's model of 200
// steps on them: the fold, three panels of points and residuals, the table.
void ObservationsScreenOf20000Points(benchmark::State& state) {
  SilentPlatform platform;
  const auto sim = ObservedPair(platform);
  sim->observed = TwentyThousandPoints();
  sim->observationsScreen.shown = Screen::kObservations;
  sim->run.connectFlag = 0;
  RunViews views(*sim);
  ObservationsRunDrawing drawing(*sim, views);
  SweepOrbit(*sim, drawing);
  drawing.RunEnded();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawObservationsScreen(*sim).folded);
    benchmark::DoNotOptimize(sim->observationsScreen.graphics.pixels().data());
  }
}
BENCHMARK(ObservationsScreenOf20000Points)->Unit(benchmark::kMicrosecond);

BENCHMARK(FoldOf20000Points)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawingOf20000Points)->Unit(benchmark::kMicrosecond);
BENCHMARK(FitOf20000Points)->Unit(benchmark::kMicrosecond);

BENCHMARK(DefaultRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgeOnRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunAtQ50000)->Unit(benchmark::kMillisecond);
BENCHMARK(RunAtTheStepBound)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ebsim
