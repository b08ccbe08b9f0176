#include "core/simulation/orbit_sweep.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/numbers/checked_convert.h"
#include "core/simulation/bounded_real.h"
#include "core/simulation/fit_text.h"
#include "core/simulation/stored_real.h"

namespace ebsim {

namespace {

using Real = long double;

// 1/q; q = 0 gives the infinity of its sign, as the division would.
[[nodiscard]] float SweepStep(float q) {
  if (q == 0) return std::copysign(std::numeric_limits<float>::infinity(), q);
  return StoreReal(1 / static_cast<Real>(q));
}

[[nodiscard]] bool SweepGoesOn(float nu, float step, float limit) {
  if (step >= 0) return nu <= limit;
  if (step < 0) return nu >= limit;
  return false;  // NaN step: no sweep
}

// Calls visit(nu) for every step of the sweep, in order, and returns the count.
template <typename Visit>
long long Sweep(const SystemParams& params, long long maxSteps, Visit&& visit) {
  const float limit = params.anomalyEnd;
  const float step = SweepStep(params.q);
  float nu = params.anomalyStart;
  long long steps = 0;
  while (steps < maxSteps && SweepGoesOn(nu, step, limit)) {
    visit(steps, nu);
    ++steps;
    // Through double wherever that is sure to store the same float.
    float next = 0;
    if (!SureFloat(Exactly(step) + Exactly(nu), next))
      next = StoreReal(static_cast<Real>(step) + nu);
    if (next == nu) break;  // nu no longer advances in single precision
    nu = next;
  }
  return steps;
}

}  // namespace

long long CountSweepSteps(const SystemParams& params) {
  return Sweep(params, kMaxSweepSteps, [](long long, float) {});
}

void SweepOrbit(Simulator& sim, RunDrawing& drawing) {
  Platform& platform = sim.platform();
  StartRun(sim.params, sim.run);
  const int colour = ToInt16(sim.params.colour);
  drawing.RunStarted(colour);
  const long long steps = CountSweepSteps(sim.params);
  const OrbitConstants orbit = MakeOrbitConstants(sim.params);
  StepObserver* observer = sim.stepObserver;
  const long long run = ++sim.runsStarted;
  if (observer != nullptr) observer->RunStarted(colour);
  // What the run folds is fixed at its start: observations that arrive
  // while it runs (a file dropped on the window) wait for the next run.
  const bool observing = sim.observed.has_value();
  std::string observedName;
  std::vector<FoldedPoint> folded;
  std::vector<Point> modelSteps;
  if (observing) {
    observedName = sim.observed->curve.name;
    folded = FoldObserved(*sim.observed, sim.params);
    drawing.ObservedFolded(folded);
    modelSteps.reserve(static_cast<std::size_t>(steps));
  }
  RunState& state = sim.run;
  Sweep(sim.params, steps, [&](long long step, float nu) {
    const Position pos = PositionAt(sim.params, orbit, nu);
    drawing.StepReached(pos);
    state.prevSep = {pos.tau, pos.d};
    state.prevLight = {pos.tau, pos.light};
    state.JoinNextPoints();
    if (observer != nullptr)
      observer->StepDrawn(step, {nu, pos.tau, pos.d, pos.light, pos.sky.x, pos.sky.y});
    if (observing) modelSteps.push_back({pos.tau, pos.light});
    platform.StepDone(step, steps);
  });
  if (observer != nullptr) observer->RunEnded();
  if (observing) {
    const float totalLight = StoreReal(static_cast<Real>(sim.params.l1) + sim.params.l2);
    sim.lastFit = RunFit{run, FitRms(folded, modelSteps, sim.params.t, totalLight),
                         static_cast<long long>(folded.size()), observedName, ""};
    sim.lastFit->told = RunFitText(*sim.lastFit, sim.screenTexts);
    platform.RunFitted(*sim.lastFit);
  }
}

}  // namespace ebsim
