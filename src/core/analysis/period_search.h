#pragma once

#include <functional>
#include <vector>

#include "core/simulation/observed_curve.h"

namespace ebsim {

// What a period search tries. Zero (the default) for any value leaves it to
// the search: periods from the larger of twice the median spacing of the
// points and 0.1 d, to half the time the curve spans; the eclipse's width
// from the dips the curve shows (FindEclipses), else `width_fraction` of
// each trial period.
struct PeriodSearchOptions {
  double min_period_days = 0;
  double max_period_days = 0;
  double eclipse_width_days = 0;
  double width_fraction = 0.02;
  // The most points of the power against period kept for a plot.
  int plot_points = 4000;
};

struct PeriodCandidate {
  double period_days = 0;
  double power = 0;  // as PeriodSearchResult::power_of_period
};

struct PeriodSearchResult {
  // The power against period, periods rising, decimated to at most
  // plot_points (each kept point the highest of the trials it stands for).
  // The power of a trial period is the share of the curve's variance that a
  // box-shaped dip of the eclipse's width, at the best phase of the folded
  // curve, explains: 0 for no dip, 1 for a curve that is such a dip.
  std::vector<double> periods_days;
  std::vector<double> power_of_period;
  // The best distinct peaks, highest first (at most five); the best one's
  // period refined between the trials beside it.
  std::vector<PeriodCandidate> candidates;
  // For the best candidate P: the curve folded on 2P compared half with
  // half about the eclipse found at P. When the halves differ (two eclipses
  // of different depth, or not half a period apart), 2P is the period:
  // `period_days` is then `doubled_period_days`, else `best_period_days`.
  double best_period_days = 0;
  double doubled_period_days = 0;
  bool doubled_is_period = false;
  double period_days = 0;
  // The halves' chi-square per degree of freedom of the difference, bin by
  // bin across the eclipse (about 1 when they agree), and its degrees.
  double halves_chi_square = 0;
  int halves_degrees = 0;
  // The eclipse's width the trial grid was made for (days; 0 when taken as
  // width_fraction of each period) and the number of trial periods.
  double eclipse_width_days = 0;
  long long trials = 0;
  bool stopped = false;  // the progress callback asked to stop
};

// Called about every 1 % of the trials with the share done; false stops the
// search (the result then holds the trials made so far).
using PeriodSearchProgress = std::function<bool(double fraction)>;

// A box search of the curve for eclipses (the points weighted by 1 /
// error^2 where the curve gives every point a positive error): the trial
// frequencies step by a tenth of the eclipse's width, as a share of the
// period, over the time spanned, so that an eclipse drifts across the span
// by less than a tenth of its width between trials. Times in days of the
// curve's own scale. Nothing (no candidate) for fewer than 10 points, a
// curve spanning no time or an empty range of periods.
[[nodiscard]] PeriodSearchResult SearchPeriod(const ObservedCurve& curve,
                                              const PeriodSearchOptions& options = {},
                                              const PeriodSearchProgress& progress = {});

}  // namespace ebsim
