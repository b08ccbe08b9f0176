#pragma once

#include <vector>

#include "core/simulation/observed_fold.h"
#include "core/simulation/orbit_position.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The most steps one run makes. A run at q = 50,000 (314,160 steps) runs in
// full; beyond this a run ends early, at nu = kMaxSweepSteps / q.
inline constexpr long long kMaxSweepSteps = 1'000'000;

// The number of steps SweepOrbit makes with the parameters as they are: the
// multiples of 1/q from anomalyStart towards anomalyEnd, accumulated in single
// precision, until the sweep test fails, nu stops advancing, or
// kMaxSweepSteps is reached.
[[nodiscard]] long long CountSweepSteps(const SystemParams& params);

// What shows a run, told by the sweep as it goes; the panel's RunViews draws
// it into the four views.
class RunDrawing {
 public:
  virtual ~RunDrawing() = default;
  // First of a run (also of a run that makes no step), once SeparationFrame
  // and eclipseScale are the run's. `colour` is the run colour, rounded.
  virtual void RunStarted(int colour) = 0;
  // The observations folded on the run's period, before its first step; only
  // in a session with observations.
  virtual void ObservedFolded(const std::vector<FoldedPoint>& points) = 0;
  // One step, star 2 at `pos`. The run state still holds the step before
  // (prevSep, prevLight, connectFlag); the sweep moves them on after the call.
  virtual void StepReached(const Position& pos) = 0;
};

// One run: star 2 once around its relative orbit, every step shown by
// `drawing`. Rewrites SeparationFrame and eclipseScale first (StartRun).
// Expects connectFlag to be 0; every step sets prevSep and prevLight to its
// points and connectFlag to 1. Calls sim.platform().StepDone(step, steps)
// after each step, tells sim.stepObserver of the run and, in a session with
// observations, gives the fit of the run to sim.platform().RunFitted.
void SweepOrbit(Simulator& sim, RunDrawing& drawing);

}  // namespace ebsim
