#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel/command_loop.h"
#include "core/panel/observations_screen.h"
#include "core/program_error.h"
#include "panel_fixture.h"

namespace ebsim::panel_test {

// The values of the synthetic star: two discs edge-on, deep eclipses.
constexpr const char* kStarKeys = "R.2\rr.1\ri90\r";

// Records each step's (tau, light) of the runs it is told of.
class StepRecorder final : public StepObserver {
 public:
  void RunStarted(int) override { steps.clear(); }
  void StepDrawn(long long, const StepValues& values) override {
    steps.push_back({values.tau, values.light});
  }
  void RunEnded() override {}
  std::vector<Point> steps;
};

// The light curve of kStarKeys as the program's own run gives it, over three
// periods from time 1000, in fractions of l1 + l2; its epoch the run's primary
// minimum.
inline ObservedLight SyntheticObservations() {
  StartedSimulator made(FakePlatform::Keys(std::string(kStarKeys) + "3"));
  StepRecorder recorder;
  made.sim.stepObserver = &recorder;
  EXPECT_THROW(static_cast<void>(CommandLoop(made.sim)), ScriptEnded);
  const SystemParams& params = made.sim.params;
  const double total = static_cast<double>(params.l1) + params.l2;
  ObservedLight observed;
  observed.curve.name = "Synthetic";
  for (int cycle = 0; cycle < 3; ++cycle)
    for (std::size_t k = 0; k < recorder.steps.size(); k += 3) {
      observed.curve.time_days.push_back(1000 + cycle * static_cast<double>(params.t) +
                                         recorder.steps[k].x);
      observed.curve.flux.push_back(static_cast<float>(recorder.steps[k].y / total));
    }
  observed.epoch_days = 1000 + static_cast<double>(PrimaryMinimumTau(params));
  return observed;
}

// A session of `keys` from the start screen, with or without the synthetic
// observations, run until its keys are used up.
struct Session {
  explicit Session(const std::string& keys, bool observing = true)
      : started(FakePlatform::Keys(keys)) {
    if (observing) started.sim.observed = SyntheticObservations();
    ClearObservationsRuns(started.sim);
    EXPECT_THROW(static_cast<void>(CommandLoop(started.sim)), ScriptEnded);
  }
  Simulator& sim() { return started.sim; }
  StartedSimulator started;
};

}  // namespace ebsim::panel_test
