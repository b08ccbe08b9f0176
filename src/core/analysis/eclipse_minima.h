#pragma once

#include <optional>
#include <vector>

#include "core/simulation/observed_curve.h"

namespace ebsim {

enum class MinimumKind { kPrimary, kSecondary };

// One eclipse timed from its shape (TimeByMirror, the Kwee-van Woerden
// timing). The cycle counts periods from the epoch: whole for a primary,
// a half more for a secondary, so that the computed time epoch + cycle *
// period of a secondary is half a period after its primary's and an
// eccentric orbit's displaced secondaries stand off in O - C.
struct TimedMinimum {
  MinimumKind kind = MinimumKind::kPrimary;
  double cycle = 0;
  double time_days = 0;
  double sigma_days = 0;
  double o_minus_c_days = 0;  // the time less epoch + cycle * period
  int points = 0;             // of its lower half, the points it was timed from
};

// A straight line T = epoch + period * cycle through times of minimum,
// weighted by 1 / sigma^2; the sigmas from the covariance of the fit,
// multiplied by the root of the reduced chi-square where that exceeds 1
// (the scatter larger than the timings' sigmas say).
struct Ephemeris {
  double epoch_days = 0, epoch_sigma_days = 0;
  double period_days = 0, period_sigma_days = 0;
  double reduced_chi_square = 0;  // 0 for two minima
  int minima = 0;
};

struct EclipseMinima {
  std::vector<TimedMinimum> minima;  // in order of time
  // The phase of the secondary minimum after the primary's, in (0, 1), as
  // the fold on the period shows it; none when the fold shows no second
  // eclipse out of the noise.
  std::optional<double> secondary_phase;
  // Fitted to the primaries, when two or more of different cycles are timed.
  std::optional<Ephemeris> ephemeris;
};

// Times every eclipse of `curve` that its points cover on both sides of the
// minimum, given a period and an epoch (a time of primary minimum; times in
// days of the curve's own scale, `period_days` positive): the curve folded
// on the period shows the primary eclipse within 0.15 of a period of phase
// 0 (the deepest point of the fold there) and the secondary, the deepest
// elsewhere, with the width of each; every eclipse the data hold is then
// timed from the points of the lower half of its eclipse (of the whole
// eclipse where the lower half holds fewer than three points on a side),
// the window put back on the time found once. An eclipse is covered when
// three points at least lie on either side of its minimum within the
// eclipse, one at least beyond each edge within a width more, and no gap
// (five times the usual spacing)
// cuts it. Nothing for fewer than 20 points or a fold with no eclipse.
[[nodiscard]] EclipseMinima TimeEclipseMinima(const ObservedCurve& curve, double period_days,
                                              double epoch_days);

// The weighted straight line through the minima of one kind (see
// Ephemeris); none for fewer than two of them with a finite positive
// sigma, or all of one cycle.
[[nodiscard]] std::optional<Ephemeris> FitEphemeris(const std::vector<TimedMinimum>& minima,
                                                    MinimumKind kind);

}  // namespace ebsim
