#include "core/simulation/eclipse_timing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ebsim {

namespace {

constexpr std::size_t kMedianWindow = 5;
constexpr std::size_t kFewestPoints = 20;
// A dip stands out of the noise when it is deeper than this many times the
// scatter of single points.
constexpr double kDipOverNoise = 8;
// An eclipse is where the running median lies below the curve's median by
// more than this fraction of the deepest dip.
constexpr double kEclipseCut = 1.0 / 3;
// Eclipses whose phases lie this close (in periods) are of one family.
constexpr double kFamilyPhase = 0.1;
// Without a period: an eclipse this deep compared with the deepest is primary.
constexpr double kPrimaryDepthShare = 0.9;
// Points further apart than this many times the usual spacing leave a gap
// across which the curve is not taken between them.
constexpr double kGapSpacings = 5;
constexpr int kGridSteps = 40;
constexpr int kGoldenSteps = 40;
constexpr double kTwoPi = 6.283185307179586;

// The median of 1 to kMedianWindow values, by an insertion sort.
[[nodiscard]] double SmallMedian(const float* first, std::size_t count) {
  std::array<double, kMedianWindow> values{};
  count = std::min(count, kMedianWindow);
  for (std::size_t at = 0; at < count; ++at) {
    std::size_t to = at;
    for (; to > 0 && values[to - 1] > first[at]; --to) values[to] = values[to - 1];
    values[to] = first[at];
  }
  if (count % 2 == 1) return values[count / 2];
  return (values[count / 2 - 1] + values[count / 2]) / 2;
}

// The median of at least one value (the upper one of an even count).
[[nodiscard]] double MedianOf(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// x brought into [-0.5, 0.5) by whole units.
[[nodiscard]] double CentredPhase(double x) { return x - std::floor(x + 0.5); }

// What the search needs of a curve, worked out once.
struct Analysis {
  const std::vector<double>& times;
  const std::vector<float>& flux;
  std::vector<double> smooth;  // running median of kMedianWindow points
  double level = 1;            // the curve's median
  double spacing = 0;          // the median spacing of consecutive points
};

// An eclipse as the search holds it: the run of points [first, last] whose
// running median lies below the cut, its faintest point and the level of the
// points beside it.
struct Dip {
  std::size_t first = 0, last = 0, faintest = 0;
  double level = 1;
  double depth = 0;
  bool covered = false;
  bool primary = false;
};

}  // namespace

std::vector<double> RunningMedian(const std::vector<float>& flux) {
  const std::size_t n = flux.size();
  std::vector<double> smooth(n);
  for (std::size_t at = 0; at < n; ++at) {
    const std::size_t first = at >= kMedianWindow / 2 ? at - kMedianWindow / 2 : 0;
    const std::size_t last = std::min(n, at + kMedianWindow / 2 + 1);
    smooth[at] = SmallMedian(flux.data() + first, last - first);
  }
  return smooth;
}

namespace {

// The level beside a dip: the median of the points between half a width and
// one and a half widths of it on either side (clear of its ingress and
// egress); covered when each side holds at least two such points.
void MeasureSides(const Analysis& a, Dip& dip) {
  const double start = a.times[dip.first], end = a.times[dip.last];
  const double width = std::max(end - start, 3 * a.spacing);
  std::vector<double> beside;
  int before = 0, after = 0;
  for (std::size_t k = dip.first; k-- > 0 && a.times[k] >= start - 1.5 * width;)
    if (a.times[k] <= start - 0.5 * width) {
      beside.push_back(a.flux[k]);
      ++before;
    }
  for (std::size_t k = dip.last + 1; k < a.times.size() && a.times[k] <= end + 1.5 * width; ++k)
    if (a.times[k] >= end + 0.5 * width) {
      beside.push_back(a.flux[k]);
      ++after;
    }
  // A gap inside the dip leaves its shape unknown there.
  bool whole = true;
  for (std::size_t k = dip.first; k < dip.last; ++k)
    if (a.times[k + 1] - a.times[k] > std::max(width / 3, kGapSpacings * a.spacing)) whole = false;
  dip.level = beside.empty() ? a.level : MedianOf(beside);
  dip.depth = dip.level - a.smooth[dip.faintest];
  dip.covered = whole && before >= 2 && after >= 2;
}

[[nodiscard]] std::vector<Dip> Dips(const Analysis& a) {
  const std::size_t n = a.smooth.size();
  const double faintest = *std::min_element(a.smooth.begin(), a.smooth.end());
  const double deepest = a.level - faintest;
  std::vector<double> steps(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k)
    steps[k] = std::fabs(static_cast<double>(a.flux[k + 1]) - a.flux[k]);
  // The scatter of one point from that of the differences of two: their
  // median absolute value is 0.954 sigma sqrt 2 for Gaussian noise.
  const double noise = MedianOf(std::move(steps)) / (0.954 * std::sqrt(2.0));
  std::vector<Dip> dips;
  if (!(deepest > 0) || !(deepest > kDipOverNoise * noise)) return dips;
  const double cut = a.level - kEclipseCut * deepest;
  for (std::size_t at = 0; at < n;) {
    if (!(a.smooth[at] < cut)) {
      ++at;
      continue;
    }
    Dip dip;
    dip.first = at;
    while (at < n && a.smooth[at] < cut) ++at;
    dip.last = at - 1;
    // A point or two above the cut inside one eclipse (noise, a missed
    // cadence) does not split it.
    if (!dips.empty()) {
      Dip& before = dips.back();
      const double width = a.times[before.last] - a.times[before.first];
      if (dip.first - before.last <= 3 &&
          a.times[dip.first] - a.times[before.last] <= std::max(width, 3 * a.spacing)) {
        before.last = dip.last;
        continue;
      }
    }
    dips.push_back(dip);
  }
  for (Dip& dip : dips) {
    dip.faintest = dip.first;
    for (std::size_t k = dip.first; k <= dip.last; ++k)
      if (a.smooth[k] < a.smooth[dip.faintest]) dip.faintest = k;
    MeasureSides(a, dip);
  }
  return dips;
}

// Marks the primary family (see FindEclipses).
void MarkPrimaries(const Analysis& a, std::vector<Dip>& dips, std::optional<double> period,
                   std::optional<double> reference) {
  if (dips.empty()) return;
  const auto deepest = std::max_element(
      dips.begin(), dips.end(), [](const Dip& x, const Dip& y) { return x.depth < y.depth; });
  const bool periodic = period && *period > 0 && std::isfinite(*period);
  if (!periodic) {
    for (Dip& dip : dips) dip.primary = dip.depth >= kPrimaryDepthShare * deepest->depth;
    return;
  }
  const double base = a.times[deepest->faintest];
  const auto phaseOf = [&](double time) { return CentredPhase((time - base) / *period); };
  // Family 0 lies about the deepest eclipse's phase, family 1 holds the
  // rest: its phase is their circular mean.
  double depthSum[2] = {0, 0};
  int count[2] = {0, 0};
  double sine = 0, cosine = 0;
  std::vector<int> family(dips.size());
  for (std::size_t k = 0; k < dips.size(); ++k) {
    const double phase = phaseOf(a.times[dips[k].faintest]);
    family[k] = std::fabs(phase) < kFamilyPhase ? 0 : 1;
    depthSum[family[k]] += dips[k].depth;
    ++count[family[k]];
    if (family[k] == 1) {
      sine += std::sin(kTwoPi * phase);
      cosine += std::cos(kTwoPi * phase);
    }
  }
  int primary = 0;
  if (count[1] > 0) {
    if (reference && std::isfinite(*reference)) {
      const double other = std::atan2(sine, cosine) / kTwoPi;
      const double at = phaseOf(*reference);
      primary = std::fabs(CentredPhase(at - other)) < std::fabs(at) ? 1 : 0;
    } else {
      primary = depthSum[1] / count[1] > depthSum[0] / count[0] ? 1 : 0;
    }
  }
  for (std::size_t k = 0; k < dips.size(); ++k) dips[k].primary = family[k] == primary;
}

[[nodiscard]] Analysis Analyse(const ObservedCurve& curve) {
  Analysis a{curve.time_days, curve.flux, RunningMedian(curve.flux), 1, 0};
  a.level = MedianOf(std::vector<double>(curve.flux.begin(), curve.flux.end()));
  std::vector<double> spacings(curve.time_days.size() - 1);
  for (std::size_t k = 0; k + 1 < curve.time_days.size(); ++k)
    spacings[k] = curve.time_days[k + 1] - curve.time_days[k];
  a.spacing = MedianOf(std::move(spacings));
  return a;
}

[[nodiscard]] bool Usable(const ObservedCurve& curve) {
  return curve.time_days.size() == curve.flux.size() && curve.flux.size() >= kFewestPoints;
}

// The mirror mismatch about time `centre`: the mean square of (f(T) - f(2
// centre - T)) over the points T of [first, last], f the curve taken between
// points by straight lines; points whose mirror falls outside the data or
// in a gap (consecutive points more than `gap` apart) are left out.
// Infinite when fewer than half of them count.
[[nodiscard]] double Mismatch(const std::vector<double>& times, const std::vector<float>& flux,
                              std::size_t first, std::size_t last, double gap, double centre) {
  double sum = 0;
  std::size_t used = 0;
  for (std::size_t k = first; k <= last; ++k) {
    const double mirror = 2 * centre - times[k];
    const auto after = std::upper_bound(times.begin(), times.end(), mirror);
    if (after == times.begin() || after == times.end()) continue;
    const auto hi = static_cast<std::size_t>(after - times.begin());
    const std::size_t lo = hi - 1;
    const double t0 = times[lo], t1 = times[hi];
    if (t1 - t0 > gap) continue;
    const double f0 = flux[lo], f1 = flux[hi];
    const double model = t1 > t0 ? f0 + (f1 - f0) * (mirror - t0) / (t1 - t0) : f0;
    const double residual = flux[k] - model;
    sum += residual * residual;
    ++used;
  }
  if (2 * used < last - first + 1 || used == 0) return HUGE_VAL;
  return sum / static_cast<double>(used);
}

// The time of minimum of one covered dip, from its lower half; none when
// that half holds fewer than three points.
[[nodiscard]] std::optional<double> TimeDip(const Analysis& a, const Dip& dip) {
  const double half = dip.level - dip.depth / 2;
  std::size_t first = dip.faintest, last = dip.faintest;
  while (first > dip.first && a.smooth[first - 1] < half) --first;
  while (last < dip.last && a.smooth[last + 1] < half) ++last;
  const std::optional<MirrorTiming> timing =
      TimeByMirror(a.times, a.flux, first, last, kGapSpacings * a.spacing);
  if (!timing) return std::nullopt;
  return timing->time_days;
}

[[nodiscard]] std::vector<Dip> MarkedDips(const Analysis& a, std::optional<double> period,
                                          std::optional<double> reference) {
  std::vector<Dip> dips = Dips(a);
  MarkPrimaries(a, dips, period, reference);
  return dips;
}

}  // namespace

std::optional<MirrorTiming> TimeByMirror(const std::vector<double>& times,
                                         const std::vector<float>& flux, std::size_t first,
                                         std::size_t last, double gap_days) {
  if (times.size() != flux.size() || last >= times.size() || first > last || last - first < 2)
    return std::nullopt;
  const auto mismatch = [&](double centre) {
    return Mismatch(times, flux, first, last, gap_days, centre);
  };
  // The best of a grid across the points, then a golden-section search
  // between that point's neighbours.
  const double start = times[first], end = times[last];
  const double step = (end - start) / kGridSteps;
  int best = 0;
  double bestMismatch = HUGE_VAL;
  for (int k = 0; k <= kGridSteps; ++k) {
    const double m = mismatch(start + k * step);
    if (m < bestMismatch) {
      bestMismatch = m;
      best = k;
    }
  }
  if (!(bestMismatch < HUGE_VAL)) return std::nullopt;
  double lo = start + (best - 1) * step, hi = start + (best + 1) * step;
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
  double m1 = mismatch(x1), m2 = mismatch(x2);
  for (int k = 0; k < kGoldenSteps; ++k) {
    if (m1 <= m2) {
      hi = x2;
      x2 = x1;
      m2 = m1;
      x1 = hi - ratio * (hi - lo);
      m1 = mismatch(x1);
    } else {
      lo = x1;
      x1 = x2;
      m1 = m2;
      x2 = lo + ratio * (hi - lo);
      m2 = mismatch(x2);
    }
  }
  MirrorTiming timing;
  timing.time_days = (lo + hi) / 2;
  timing.points = static_cast<int>(last - first + 1);
  // The mismatch is a parabola about its minimum, M = M0 + a (T - T0)^2;
  // each residual pairs a point with its mirror's, counted twice, so that
  // sigma^2 = 2 M0 / (n a) for n points (n - 2 left for the noise).
  // The mismatch is piecewise between points; its curvature is taken over
  // an eighth of the lower half, where it is parabolic still.
  const double h = (end - start) / 8;
  const double at = mismatch(timing.time_days);
  const double curvature =
      (mismatch(timing.time_days + h) + mismatch(timing.time_days - h) - 2 * at) / (h * h) / 2;
  const double n = timing.points;
  timing.sigma_days = curvature > 0 && std::isfinite(curvature) && n > 2
                          ? std::sqrt(2 * at / ((n - 2) * curvature))
                          : HUGE_VAL;
  return timing;
}

std::vector<FoundEclipse> FindEclipses(const ObservedCurve& curve,
                                       std::optional<double> period_days,
                                       std::optional<double> reference_epoch) {
  std::vector<FoundEclipse> found;
  if (!Usable(curve)) return found;
  const Analysis a = Analyse(curve);
  for (const Dip& dip : MarkedDips(a, period_days, reference_epoch))
    found.push_back({a.times[dip.faintest], dip.depth, dip.covered, dip.primary,
                     a.times[dip.last] - a.times[dip.first],
                     static_cast<int>(dip.last - dip.first + 1)});
  return found;
}

std::vector<double> TimedPrimaryMinima(const ObservedCurve& curve,
                                       std::optional<double> period_days,
                                       std::optional<double> reference_epoch) {
  std::vector<double> times;
  if (!Usable(curve)) return times;
  const Analysis a = Analyse(curve);
  for (const Dip& dip : MarkedDips(a, period_days, reference_epoch))
    if (dip.primary && dip.covered)
      if (const std::optional<double> time = TimeDip(a, dip)) times.push_back(*time);
  return times;
}

std::optional<double> TimedPrimaryMinimum(const ObservedCurve& curve,
                                          std::optional<double> period_days,
                                          std::optional<double> reference_epoch) {
  if (!Usable(curve)) return std::nullopt;
  const Analysis a = Analyse(curve);
  std::vector<Dip> dips = MarkedDips(a, period_days, reference_epoch);
  const double middle = (a.times.front() + a.times.back()) / 2;
  dips.erase(std::remove_if(dips.begin(), dips.end(),
                            [](const Dip& dip) { return !dip.primary || !dip.covered; }),
             dips.end());
  std::sort(dips.begin(), dips.end(), [&](const Dip& x, const Dip& y) {
    return std::fabs(a.times[x.faintest] - middle) < std::fabs(a.times[y.faintest] - middle);
  });
  for (const Dip& dip : dips)
    if (const std::optional<double> time = TimeDip(a, dip)) return time;
  return std::nullopt;
}

}  // namespace ebsim
