#pragma once

#include <string_view>

#include "core/platform.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The key that plays the light curve as tones and, pressed again while it
// sounds, stops it; the seed gives it no meaning.
inline constexpr std::string_view kListenKey = "h";

// What the listen key plays now, without the platform: on the observations
// screen with observations, the observations folded on the last run's values
// (on the values as they are before any run) and then that run's model, each
// from phase -0.2 as the screen draws them; elsewhere the last run's light
// curve from periastron (time 0), as the runs' light curve plot draws it. A
// Hearing of kind kNoCurve when there is nothing to play (no run yet, a
// period that is no positive number).
[[nodiscard]] Hearing HearingOf(const Simulator& sim);

// The listen key: stops the light curve that sounds, else plays HearingOf.
// The screen does not change.
void ListenToLightCurve(Simulator& sim);

}  // namespace ebsim
