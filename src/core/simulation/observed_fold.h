#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/simulation/observed_curve.h"
#include "core/simulation/system_params.h"

namespace ebsim {

// Observations as a session holds them: the curve and the time of primary
// minimum it is folded on (in the curve's own time scale).
struct ObservedLight {
  ObservedCurve curve;
  double epoch_days = 0;
  // What the user is told of how the epoch was taken (a time converted from
  // another scale), or "" when there is nothing to tell.
  std::string note;
};

// The epoch to fold on when none is given: the curve's own, else the primary
// minimum nearest the middle of the data timed from the shape of its eclipse
// (TimedPrimaryMinimum, the primary family told by `period_days`, else by
// the curve's own period, else by depth alone), else, for a curve with no
// eclipse to time, the time of the faintest point of the running median of
// 5 consecutive points (of 1 to 4 points at the ends and for a curve shorter
// than 5 points).
[[nodiscard]] double DefaultEpoch(const ObservedCurve& curve,
                                  std::optional<double> period_days = std::nullopt);

// `epoch` moved by the whole number of `period_days` that brings it nearest
// the middle of the curve's data, so that a fold on a period a little wrong
// smears the points evenly to both sides of the eclipses instead of shifting
// them; `epoch` itself when the period is not a positive finite number, or
// when the move is more than 1e9 periods (no time of the data then).
[[nodiscard]] double CarriedEpoch(double epoch, std::optional<double> period_days,
                                  const ObservedCurve& curve);

// The time since periastron at which star 2 stands in front of star 1: the
// true anomaly 90 degrees - w, brought into [0, 2 pi), through
// TimeFromAnomaly. A primary minimum is drawn there.
[[nodiscard]] float PrimaryMinimumTau(const SystemParams& params);

// One observation where the light-curve plot draws it.
struct FoldedPoint {
  float tau;    // time since periastron, in [0, t)
  float light;  // normalised flux times (l1 + l2)
};

// The observations folded on the run's period t: an observation at time T
// goes to tau = tau1 + ((T - T0) mod t), brought into [0, t), with tau1 =
// PrimaryMinimumTau; in the order of the curve. Empty when t is not a
// positive finite number (no period to fold on). Computed in double precision, the same on
// every machine.
[[nodiscard]] std::vector<FoldedPoint> FoldObserved(const ObservedLight& observed,
                                                    const SystemParams& params);

// How far a run's light curve lies from the folded observations: the root of
// the mean square of (observed light - model light) over every point, divided
// by |totalLight|. The model is the run's steps (tau rising, as a sweep gives
// them), taken by linear interpolation in tau, from its last step to its
// first one period later (and before its first step from its last one a
// period earlier). NaN when there is no step, no point, no period or no
// light, when a value is not finite, or when the steps' times do not rise.
// The points may come in any order.
[[nodiscard]] double FitRms(const std::vector<FoldedPoint>& points, const std::vector<Point>& steps,
                            float period, float totalLight);

}  // namespace ebsim
