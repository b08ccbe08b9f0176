#pragma once

#include <vector>

#include "core/platform.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/system_params.h"

namespace ebsim {

// A light curve heard: one period as kHeardTones tones of kHeardToneTicks
// each (72 ticks of 65536 / 1193182 s, 3.96 s), each at the pitch of the
// light in its stretch of the period.
//
// The pitch climbs two octaves from no light to the full light l1 + l2 of
// the stars outside the eclipses, the same number of semitones for every
// step of light: 880 Hz * 2^(2 (light / full - 1)). The full light sounds at
// 880 Hz, half of it at 440 Hz, none at 220 Hz; an eclipse 20 % deep falls
// 4.8 semitones, to 666.9 Hz, and a 1 % dip 0.24 semitones. The pitch is
// kept within 110 to 1760 Hz (the light of noisy observations may stray
// beyond 0 and the full light).
inline constexpr int kHeardTones = 144;
inline constexpr float kHeardToneTicks = 0.5f;
inline constexpr double kHeardFullLightHz = 880;
inline constexpr double kHeardOctavesPerFullLight = 2;
inline constexpr double kHeardLowestHz = 110, kHeardHighestHz = 1760;

// The pitch of `light` when `fullLight` (> 0) is the light outside the
// eclipses; the lowest pitch for a light that is no number.
[[nodiscard]] double HeardPitch(double light, double fullLight);

// The light a curve is heard against: l1 + l2 when that is a positive finite
// number, else 1.
[[nodiscard]] double HeardFullLight(const SystemParams& params);

// A run's light curve, its steps (time since periastron rising, as a sweep
// gives them) joined by straight lines round the period `period`, heard from
// `tauFrom` over one period: tone k at the light at tauFrom + (k + 0.5) /
// kHeardTones periods. Empty when the steps make no closed curve (none, or
// a period that is no positive finite number).
[[nodiscard]] std::vector<ToneRequest> HeardModel(const std::vector<Point>& steps, double period,
                                                  double fullLight, double tauFrom);

// Folded observations heard from `tauFrom` over one period: tone k at the
// mean light of the points in its stretch, a stretch without points at the
// light between the nearest stretches with points on either side (round the
// period). Empty without a point or a positive finite period.
[[nodiscard]] std::vector<ToneRequest> HeardObservations(const std::vector<FoldedPoint>& points,
                                                         double period, double fullLight,
                                                         double tauFrom);

}  // namespace ebsim
