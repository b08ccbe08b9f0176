#include "core/analysis/eclipse_minima.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/simulation/eclipse_timing.h"

namespace ebsim {

namespace {

constexpr std::size_t kFewestPoints = 20;
// The primary minimum lies this near phase 0 of the given epoch.
constexpr double kPrimaryPhase = 0.15;
// The fold's bins: about this many points each, within these bounds.
constexpr std::size_t kPointsPerBin = 4, kFewestBins = 50, kMostBins = 2000;
// A secondary stands out when its depth exceeds this many sigmas of a bin.
constexpr double kSecondarySigmas = 6;
// Points further apart than this many times the usual spacing leave a gap.
constexpr double kGapSpacings = 5;
// The points a covered eclipse needs on either side of its minimum.
constexpr int kSidePoints = 3;

[[nodiscard]] double MedianOf(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

[[nodiscard]] double Fraction(double x) { return x - std::floor(x); }

// An eclipse as the fold shows it, in phase: its deepest bin's centre, the
// extent of its lower half and of the whole eclipse on either side of it.
struct FoldedEclipse {
  double phase = 0;
  double depth = 0;
  double halfBefore = 0, halfAfter = 0;
  double before = 0, after = 0;
};

// The fold on the period: the mean flux of each bin (NaN for an empty
// bin), smoothed over three bins, the level out of eclipse and the
// scatter of a bin's mean.
struct Fold {
  std::vector<double> smooth;
  double level = 1;
  double binSigma = 0;
};

[[nodiscard]] Fold FoldCurve(const ObservedCurve& curve, double period, double epoch,
                             double noise) {
  const std::size_t n = curve.time_days.size();
  const std::size_t bins = std::clamp(n / kPointsPerBin, kFewestBins, kMostBins);
  std::vector<double> sum(bins, 0);
  std::vector<int> count(bins, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const double phase = Fraction((curve.time_days[k] - epoch) / period);
    const auto bin =
        std::min(bins - 1, static_cast<std::size_t>(phase * static_cast<double>(bins)));
    sum[bin] += curve.flux[k];
    ++count[bin];
  }
  Fold fold;
  fold.smooth.assign(bins, NAN);
  std::vector<double> means;
  for (std::size_t b = 0; b < bins; ++b) {
    double s = 0;
    int c = 0;
    for (std::size_t d = bins + b - 1; d <= bins + b + 1; ++d) {
      s += sum[d % bins];
      c += count[d % bins];
    }
    if (c > 0) fold.smooth[b] = s / c;
    if (count[b] > 0) means.push_back(sum[b] / count[b]);
  }
  fold.level = means.empty() ? 1 : MedianOf(std::move(means));
  const double perBin = 3.0 * static_cast<double>(n) / static_cast<double>(bins);
  fold.binSigma = noise / std::sqrt(std::max(1.0, perBin));
  return fold;
}

// The deepest bin of the fold among those `allowed`, and the eclipse about it.
template <typename Allowed>
[[nodiscard]] std::optional<FoldedEclipse> DeepestEclipse(const Fold& fold, Allowed allowed) {
  const std::size_t bins = fold.smooth.size();
  std::optional<std::size_t> deepest;
  for (std::size_t b = 0; b < bins; ++b) {
    if (std::isnan(fold.smooth[b]) ||
        !allowed((static_cast<double>(b) + 0.5) / static_cast<double>(bins)))
      continue;
    if (!deepest || fold.smooth[b] < fold.smooth[*deepest]) deepest = b;
  }
  if (!deepest) return std::nullopt;
  FoldedEclipse e;
  e.phase = (static_cast<double>(*deepest) + 0.5) / static_cast<double>(bins);
  e.depth = fold.level - fold.smooth[*deepest];
  if (!(e.depth > 0)) return std::nullopt;
  // Walks out from the deepest bin while the fold stays below `cut` (empty
  // bins passed over), at most half the fold: the phase it gets to.
  const auto extent = [&](double cut, int direction) {
    std::size_t last = 0;
    for (std::size_t s = 1; s < bins / 2; ++s) {
      const std::size_t b = (*deepest + bins + static_cast<std::size_t>(direction) * s) % bins;
      if (std::isnan(fold.smooth[b])) continue;
      if (!(fold.smooth[b] < cut)) break;
      last = s;
    }
    return (static_cast<double>(last) + 0.5) / static_cast<double>(bins);
  };
  const double half = fold.level - e.depth / 2;
  const double edge = fold.level - std::max(0.1 * e.depth, 3 * fold.binSigma);
  e.halfBefore = extent(half, -1);
  e.halfAfter = extent(half, 1);
  e.before = std::max(extent(edge, -1), 1.5 * e.halfBefore);
  e.after = std::max(extent(edge, 1), 1.5 * e.halfAfter);
  return e;
}

// The index range of the times within [from, to]: first, one past the last.
[[nodiscard]] std::pair<std::size_t, std::size_t> Within(const std::vector<double>& times,
                                                         double from, double to) {
  const auto first = std::lower_bound(times.begin(), times.end(), from);
  const auto last = std::upper_bound(first, times.end(), to);
  return {static_cast<std::size_t>(first - times.begin()),
          static_cast<std::size_t>(last - times.begin())};
}

// Times the eclipse expected near `centre` (days), of the extents of
// `shape` (in phase); none when the points do not cover it.
[[nodiscard]] std::optional<MirrorTiming> TimeOne(const ObservedCurve& curve,
                                                  const FoldedEclipse& shape, double period,
                                                  double centre, double gap) {
  const std::vector<double>& times = curve.time_days;
  const double halfBefore = shape.halfBefore * period, halfAfter = shape.halfAfter * period;
  const double before = shape.before * period, after = shape.after * period;
  const auto count = [](std::pair<std::size_t, std::size_t> range) {
    return static_cast<int>(range.second - range.first);
  };
  std::optional<MirrorTiming> timing;
  for (int pass = 0; pass < 2; ++pass) {
    if (count(Within(times, centre - 2 * before, centre - before)) < 1 ||
        count(Within(times, centre + after, centre + 2 * after)) < 1 ||
        count(Within(times, centre - before, centre)) < kSidePoints ||
        count(Within(times, centre, centre + after)) < kSidePoints)
      return std::nullopt;
    const auto [lead, trailEnd] = Within(times, centre - 2 * before, centre + 2 * after);
    for (std::size_t k = lead; k + 1 < trailEnd; ++k)
      if (times[k + 1] - times[k] > gap) return std::nullopt;
    // The lower half where it holds enough points, else the whole eclipse.
    const bool halfWillDo = count(Within(times, centre - halfBefore, centre)) >= kSidePoints &&
                            count(Within(times, centre, centre + halfAfter)) >= kSidePoints;
    const auto [first, end] = halfWillDo ? Within(times, centre - halfBefore, centre + halfAfter)
                                         : Within(times, centre - before, centre + after);
    timing = TimeByMirror(times, curve.flux, first, end - 1, gap);
    if (!timing || !std::isfinite(timing->sigma_days)) return std::nullopt;
    centre = timing->time_days;
  }
  return timing;
}

}  // namespace

std::optional<Ephemeris> FitEphemeris(const std::vector<TimedMinimum>& minima, MinimumKind kind) {
  double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  int count = 0;
  for (const TimedMinimum& m : minima) {
    if (m.kind != kind || !(m.sigma_days > 0) || !std::isfinite(m.sigma_days)) continue;
    const double w = 1 / (m.sigma_days * m.sigma_days);
    s += w;
    sx += w * m.cycle;
    sy += w * m.time_days;
    sxx += w * m.cycle * m.cycle;
    sxy += w * m.cycle * m.time_days;
    ++count;
  }
  if (count < 2) return std::nullopt;
  const double delta = s * sxx - sx * sx;
  if (!(delta > 0)) return std::nullopt;
  Ephemeris e;
  e.minima = count;
  e.period_days = (s * sxy - sx * sy) / delta;
  e.epoch_days = (sxx * sy - sx * sxy) / delta;
  double chi = 0;
  for (const TimedMinimum& m : minima) {
    if (m.kind != kind || !(m.sigma_days > 0) || !std::isfinite(m.sigma_days)) continue;
    const double residual = m.time_days - e.epoch_days - e.period_days * m.cycle;
    chi += residual * residual / (m.sigma_days * m.sigma_days);
  }
  e.reduced_chi_square = count > 2 ? chi / (count - 2) : 0;
  const double scale = std::sqrt(std::max(1.0, e.reduced_chi_square));
  e.epoch_sigma_days = std::sqrt(sxx / delta) * scale;
  e.period_sigma_days = std::sqrt(s / delta) * scale;
  return e;
}

EclipseMinima TimeEclipseMinima(const ObservedCurve& curve, double period_days, double epoch_days) {
  EclipseMinima result;
  const std::size_t n = curve.time_days.size();
  if (n < kFewestPoints || curve.flux.size() != n || !(period_days > 0) ||
      !std::isfinite(period_days) || !std::isfinite(epoch_days))
    return result;
  std::vector<double> steps(n - 1), spacings(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    steps[k] = std::fabs(static_cast<double>(curve.flux[k + 1]) - curve.flux[k]);
    spacings[k] = curve.time_days[k + 1] - curve.time_days[k];
  }
  const double noise = MedianOf(std::move(steps)) / (0.954 * std::sqrt(2.0));
  const double gap = kGapSpacings * MedianOf(std::move(spacings));
  const Fold fold = FoldCurve(curve, period_days, epoch_days, noise);

  const auto centred = [](double phase) { return phase - std::floor(phase + 0.5); };
  const std::optional<FoldedEclipse> primary =
      DeepestEclipse(fold, [&](double phase) { return std::fabs(centred(phase)) < kPrimaryPhase; });
  if (!primary) return result;
  const double clearBefore = primary->before, clearAfter = primary->after;
  std::optional<FoldedEclipse> secondary = DeepestEclipse(fold, [&](double phase) {
    const double from = centred(phase - primary->phase);
    return from > clearAfter || from < -clearBefore;
  });
  if (secondary && !(secondary->depth > kSecondarySigmas * fold.binSigma)) secondary.reset();
  if (secondary) result.secondary_phase = Fraction(secondary->phase - primary->phase);

  const double start = curve.time_days.front(), end = curve.time_days.back();
  const auto timeKind = [&](const FoldedEclipse& shape, MinimumKind kind) {
    const double halfCycle = kind == MinimumKind::kSecondary ? 0.5 : 0;
    // The phase of the eclipse after the epoch: the primary's near 0.
    const double shift =
        kind == MinimumKind::kSecondary ? Fraction(shape.phase) : centred(shape.phase);
    const auto firstCycle =
        static_cast<long long>(std::floor((start - epoch_days) / period_days)) - 1;
    const auto lastCycle = static_cast<long long>(std::ceil((end - epoch_days) / period_days)) + 1;
    for (long long cycle = firstCycle; cycle <= lastCycle; ++cycle) {
      const double expected = epoch_days + (static_cast<double>(cycle) + shift) * period_days;
      if (expected < start || expected > end) continue;
      const std::optional<MirrorTiming> timing = TimeOne(curve, shape, period_days, expected, gap);
      if (!timing) continue;
      TimedMinimum m;
      m.kind = kind;
      // The cycle of the time found, in case the eclipse drifted by whole periods.
      m.cycle = std::round((timing->time_days - epoch_days) / period_days - halfCycle) + halfCycle;
      m.time_days = timing->time_days;
      m.sigma_days = timing->sigma_days;
      m.o_minus_c_days = m.time_days - (epoch_days + m.cycle * period_days);
      m.points = timing->points;
      result.minima.push_back(m);
    }
  };
  timeKind(*primary, MinimumKind::kPrimary);
  if (secondary) timeKind(*secondary, MinimumKind::kSecondary);
  std::sort(result.minima.begin(), result.minima.end(),
            [](const TimedMinimum& a, const TimedMinimum& b) { return a.time_days < b.time_days; });
  result.ephemeris = FitEphemeris(result.minima, MinimumKind::kPrimary);
  return result;
}

}  // namespace ebsim
