#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/simulation/observed_curve.h"

namespace ebsim {

// The running median of 5 consecutive fluxes, of 1 to 4 at the ends and for
// a curve shorter than 5 points; as long as `flux`.
[[nodiscard]] std::vector<double> RunningMedian(const std::vector<float>& flux);

// One eclipse found in a light curve: a run of points whose running median
// lies well below the level around it.
struct FoundEclipse {
  double time_days;  // of the faintest point of the running median
  double depth;      // of that median below the level around the eclipse, of the flux
  bool covered;      // points on both sides, enough to time it from its shape
  bool primary;      // of the family taken as the primary minima
  // From the first to the last point whose running median lies below the
  // cut (see FindEclipses), and how many points that run holds.
  double width_days = 0;
  int points = 0;
};

// The eclipses of `curve` (times rising, as the reader gives them), in order
// of time. An eclipse is a run of points whose running median of 5 lies below
// the curve's median by more than a third of the deepest dip, and that dip
// must stand out of the noise (more than 8 times the scatter of consecutive
// points); none otherwise, and none for fewer than 20 points.
//
// Which of them are primary: with a period (`period_days`, positive and
// finite), the eclipses fall into families by their phase (within 0.1 of a
// period of each other); the primary family is the one whose phase lies
// nearest `reference_epoch`'s when one is given, else the one deeper on
// average. Without a period, every eclipse at least 0.9 times as deep as the
// deepest is primary: twin stars' secondaries may be taken for primaries then.
[[nodiscard]] std::vector<FoundEclipse> FindEclipses(const ObservedCurve& curve,
                                                     std::optional<double> period_days,
                                                     std::optional<double> reference_epoch);

// A time of minimum timed from the shape of its eclipse, with its
// uncertainty (1 sigma) and the number of points it was timed from.
struct MirrorTiming {
  double time_days = 0;
  double sigma_days = 0;
  int points = 0;
};

// The time about which the points [first, last] of (times, flux) best match
// their mirror image, the curve taken between points by straight lines
// (points whose mirror falls outside the data or between two points more
// than `gap_days` apart left out): the Kwee-van Woerden timing of an eclipse
// whose lower half those points are. Searched between times[first] and
// times[last]; sigma from the curvature of the mismatch about its minimum
// and the mismatch left there (infinite where it is flat). None for fewer
// than three points, an index out of range, or no centre at which half the
// points have a mirror. `times` rising.
[[nodiscard]] std::optional<MirrorTiming> TimeByMirror(const std::vector<double>& times,
                                                       const std::vector<float>& flux,
                                                       std::size_t first, std::size_t last,
                                                       double gap_days);

// The time of the primary minimum of `curve` nearest the middle of its data,
// timed from the shape of that eclipse: the time about which the lower half
// of the eclipse (the points below half its depth) best matches its mirror
// image, the curve taken between points by straight lines (a Kwee-van
// Woerden timing). Of the primary eclipses of FindEclipses, the covered one
// nearest the middle that times; none when the curve has no such eclipse
// (no dip out of the noise, or every primary one at an end of the data or at
// a gap).
[[nodiscard]] std::optional<double> TimedPrimaryMinimum(const ObservedCurve& curve,
                                                        std::optional<double> period_days,
                                                        std::optional<double> reference_epoch);

// Every primary minimum of `curve` that TimedPrimaryMinimum could time, each
// timed so, in order of time; none as there.
[[nodiscard]] std::vector<double> TimedPrimaryMinima(const ObservedCurve& curve,
                                                     std::optional<double> period_days,
                                                     std::optional<double> reference_epoch);

}  // namespace ebsim
