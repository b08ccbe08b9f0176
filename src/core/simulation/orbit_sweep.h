#pragma once

#include "core/simulation/simulator.h"

namespace ebsim {

// The most steps one run draws. A run at q = 50,000 (314,160 steps) runs in
// full; beyond this a run ends early, at nu = kMaxSweepSteps / q.
inline constexpr long long kMaxSweepSteps = 1'000'000;

// The number of steps SweepOrbit makes with the parameters as they are: the
// multiples of 1/q from anomalyStart towards anomalyEnd, accumulated in single
// precision, until the sweep test fails, nu stops advancing, or
// kMaxSweepSteps is reached.
[[nodiscard]] long long CountSweepSteps(const SystemParams& params);

// One run: star 2 once around its relative orbit, drawing the separation plot,
// the sky view, the light curve and the eclipse view at every step, in the run
// colour, over what earlier runs left. Expects the layout to be drawn and
// connectFlag to be 0. Calls sim.platform().StepDone(step, steps) after each
// step. A view whose world window would have no extent or non-finite bounds
// (a period of 0, l1 + l2 = 0, both radii 0, overflowed values) is left
// undrawn for the run; the other views are drawn.
void SweepOrbit(Simulator& sim);

}  // namespace ebsim
