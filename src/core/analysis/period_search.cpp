#include "core/analysis/period_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/simulation/eclipse_timing.h"

namespace ebsim {

namespace {

constexpr std::size_t kFewestPoints = 10;
constexpr std::size_t kCandidates = 5;
// The grid's step: this share of an eclipse's width drifts across the span.
constexpr double kDriftShare = 0.1;
// The narrowest box, the eclipse's width, spans this many phase bins; boxes
// of two and four times the width are tried too, where the width of the
// eclipses is only guessed or the guess too narrow.
constexpr int kBinsPerBox = 4;
constexpr std::size_t kBoxLengths[] = {kBinsPerBox, std::size_t{2} * kBinsPerBox,
                                       std::size_t{4} * kBinsPerBox};
// The eclipse's width as a share of the period stays within these.
constexpr double kNarrowest = 0.002, kWidest = 0.25;
// Peaks nearer than this many eclipse widths' drift are one.
constexpr double kDistinctWidths = 5;
// Accumulators the points of a fold take turns in, so that consecutive
// points falling in one bin do not wait on each other.
constexpr std::size_t kLanes = 4;
// A dip found by FindEclipses gives the width when its run holds this many points.
constexpr int kResolvedDipPoints = 5;
// The refinement of the best period: grid points and golden-section steps.
constexpr int kRefineGrid = 20, kRefineSteps = 30;
// The refinement needs about this many points in an eclipse's width.
constexpr double kRefinePoints = 20;
// The halves of the fold on 2P differ when their chi-square exceeds its
// degrees by this many of its standard deviations.
constexpr double kHalvesSigmas = 5;

[[nodiscard]] double MedianOf(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

[[nodiscard]] double Fraction(double x) { return x - std::floor(x); }

// The curve as the search folds it: times from the first, fluxes less their
// weighted mean, weights summing to 1.
struct Prepared {
  std::vector<double> times;
  std::vector<double> values;
  std::vector<double> weights;
  std::vector<double> weighted;      // weights times values
  std::vector<std::uint64_t> ticks;  // times in units of 2^-20 d
  double variance = 0;               // the weighted mean square of values
  double span = 0;
  double noise = 0;  // the scatter of one point, from consecutive differences
};

[[nodiscard]] Prepared Prepare(const ObservedCurve& curve) {
  Prepared p;
  const std::size_t n = curve.time_days.size();
  const bool weighted =
      curve.flux_error.size() == n &&
      std::all_of(curve.flux_error.begin(), curve.flux_error.end(), [](float e) { return e > 0; });
  p.times.resize(n);
  p.values.resize(n);
  p.weights.resize(n);
  double total = 0, mean = 0;
  for (std::size_t k = 0; k < n; ++k) {
    p.times[k] = curve.time_days[k] - curve.time_days.front();
    const double error = weighted ? curve.flux_error[k] : 1.0;
    p.weights[k] = 1 / (error * error);
    total += p.weights[k];
    mean += p.weights[k] * curve.flux[k];
  }
  mean /= total;
  for (std::size_t k = 0; k < n; ++k) {
    p.weights[k] /= total;
    p.values[k] = curve.flux[k] - mean;
    p.variance += p.weights[k] * p.values[k] * p.values[k];
    p.weighted.push_back(p.weights[k] * p.values[k]);
    p.ticks.push_back(static_cast<std::uint64_t>(std::llround(std::ldexp(p.times[k], 20))));
  }
  p.span = p.times.back();
  std::vector<double> steps(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) steps[k] = std::fabs(p.values[k + 1] - p.values[k]);
  p.noise = MedianOf(std::move(steps)) / (0.954 * std::sqrt(2.0));
  return p;
}

// The eclipse's width as a share of the period at trial frequency f.
struct Width {
  double days = 0;      // 0: a fixed share
  double share = 0.02;  // when days is 0
  [[nodiscard]] double At(double frequency) const {
    if (days <= 0) return share;
    return std::clamp(days * frequency, kNarrowest, kWidest);
  }
};

[[nodiscard]] int BinsFor(double share) { return static_cast<int>(std::ceil(kBinsPerBox / share)); }

// The best box of one trial frequency: its power, the bin it starts at, the
// bins it spans and the bins of the fold.
struct Box {
  double power = 0;
  int first = 0;
  int length = 0;
  int bins = 0;
};

// Folds the prepared curve on `frequency` into `bins` bins and finds the box
// whose dip explains most of the variance.
class BoxSearch {
 public:
  explicit BoxSearch(const Prepared& p) : p_(p) {}

  [[nodiscard]] Box Best(double frequency, int bins) {
    const auto nb = static_cast<std::size_t>(bins);
    weight_.assign(kLanes * nb, 0);
    sum_.assign(kLanes * nb, 0);
    const std::size_t n = p_.times.size();
    // The phase as the top bits of a 64-bit product that wraps at whole
    // cycles: ticks of 2^-20 d times the frequency in cycles per 2^-44 tick.
    const auto perTick = static_cast<std::uint64_t>(std::ldexp(frequency, 44));
    const auto bins64 = static_cast<std::uint64_t>(bins);
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint64_t phase = (p_.ticks[k] * perTick) >> 32;
      const std::size_t at = (k % kLanes) * nb + static_cast<std::size_t>((phase * bins64) >> 32);
      weight_[at] += p_.weights[k];
      sum_[at] += p_.weighted[k];
    }
    for (std::size_t lane = 1; lane < kLanes; ++lane)
      for (std::size_t b = 0; b < nb; ++b) {
        weight_[b] += weight_[lane * nb + b];
        sum_[b] += sum_[lane * nb + b];
      }
    // Three points of the average weight at least in a box, so that a
    // faint point or two alone are no eclipse.
    const double fewest = 2.5 / static_cast<double>(n);
    Box best{0, 0, 0, bins};
    for (const std::size_t m : kBoxLengths) {
      if (3 * m > nb) break;
      double r = 0, s = 0;
      for (std::size_t b = 0; b < m; ++b) {
        r += weight_[b];
        s += sum_[b];
      }
      for (std::size_t first = 0; first < nb; ++first) {
        if (s < 0 && r >= fewest && r < 1) {
          const double power = s * s / (r * (1 - r)) / p_.variance;
          if (power > best.power)
            best = {power, static_cast<int>(first), static_cast<int>(m), bins};
        }
        const std::size_t out = first, in = (first + m) % nb;
        r += weight_[in] - weight_[out];
        s += sum_[in] - sum_[out];
      }
    }
    return best;
  }

 private:
  const Prepared& p_;
  std::vector<double> weight_, sum_;
};

// The sum of squared differences of consecutive fluxes in order of phase:
// smallest where the fold is sharpest.
[[nodiscard]] double StringLength(const Prepared& p, double frequency,
                                  std::vector<std::pair<double, double>>& fold) {
  fold.resize(p.times.size());
  for (std::size_t k = 0; k < p.times.size(); ++k)
    fold[k] = {Fraction(p.times[k] * frequency), p.values[k]};
  std::sort(fold.begin(), fold.end());
  double sum = 0;
  for (std::size_t k = 0; k + 1 < fold.size(); ++k) {
    const double step = fold[k + 1].second - fold[k].second;
    sum += step * step;
  }
  return sum;
}

// The frequency of least string length within `half_range` of `frequency`.
[[nodiscard]] double Refined(const Prepared& p, double frequency, double half_range) {
  std::vector<std::pair<double, double>> fold;
  const double step = 2 * half_range / kRefineGrid;
  double best = frequency, bestLength = StringLength(p, frequency, fold);
  for (int k = 0; k <= kRefineGrid; ++k) {
    const double f = frequency - half_range + k * step;
    const double length = StringLength(p, f, fold);
    if (length < bestLength) {
      bestLength = length;
      best = f;
    }
  }
  double lo = best - step, hi = best + step;
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
  double m1 = StringLength(p, x1, fold), m2 = StringLength(p, x2, fold);
  for (int k = 0; k < kRefineSteps; ++k) {
    if (m1 <= m2) {
      hi = x2;
      x2 = x1;
      m2 = m1;
      x1 = hi - ratio * (hi - lo);
      m1 = StringLength(p, x1, fold);
    } else {
      lo = x1;
      x1 = x2;
      m1 = m2;
      x2 = lo + ratio * (hi - lo);
      m2 = StringLength(p, x2, fold);
    }
  }
  const double found = (lo + hi) / 2;
  return StringLength(p, found, fold) <= bestLength ? found : best;
}

// Compares the two halves of the fold on 2P (frequency f / 2) across the
// box found at frequency f: sub-bins of the box, each half's weighted mean
// in each, the error of a mean from its points' scatter and never below
// the noise of a point over the root of their number.
struct Halves {
  double chiSquare = 0;  // per degree of freedom
  int degrees = 0;
  bool differ = false;
};

[[nodiscard]] Halves CompareHalves(const Prepared& p, double frequency, const Box& box) {
  const double boxStart = static_cast<double>(box.first) / box.bins;
  const double boxShare = static_cast<double>(box.length) / box.bins;
  // Sub-bins enough for about 8 points each, at most 8.
  std::size_t inBox = 0;
  for (const double t : p.times)
    if (Fraction(t * frequency - boxStart) < boxShare) ++inBox;
  const std::size_t subBins = std::clamp<std::size_t>(inBox / 16, 1, 8);
  struct Sums {
    double w = 0, wy = 0, wyy = 0;
    int n = 0;
  };
  std::vector<Sums> halves(2 * subBins);
  for (std::size_t k = 0; k < p.times.size(); ++k) {
    const double phase = Fraction(p.times[k] * frequency - boxStart);
    if (phase >= boxShare) continue;
    const auto sub = std::min(
        subBins - 1, static_cast<std::size_t>(phase / boxShare * static_cast<double>(subBins)));
    // Which cycle of P: even or odd, the half of the fold on 2P.
    const double cycle = std::floor(p.times[k] * frequency - boxStart);
    const std::size_t half = std::fmod(cycle, 2.0) == 0 ? 0 : 1;
    Sums& s = halves[half * subBins + sub];
    s.w += p.weights[k];
    s.wy += p.weights[k] * p.values[k];
    s.wyy += p.weights[k] * p.values[k] * p.values[k];
    ++s.n;
  }
  double chi = 0;
  int degrees = 0;
  const auto meanAndVariance = [&](const Sums& s) {
    const double mean = s.wy / s.w;
    const double spread = std::max(0.0, s.wyy / s.w - mean * mean);
    const double n = s.n;
    const double scatter = s.n > 1 ? spread * n / (n - 1) : 0;
    return std::pair(mean, std::max(scatter, p.noise * p.noise) / n);
  };
  for (std::size_t sub = 0; sub < subBins; ++sub) {
    const Sums& a = halves[sub];
    const Sums& b = halves[subBins + sub];
    if (a.n == 0 || b.n == 0) continue;
    const auto [meanA, varA] = meanAndVariance(a);
    const auto [meanB, varB] = meanAndVariance(b);
    if (!(varA + varB > 0)) continue;
    chi += (meanA - meanB) * (meanA - meanB) / (varA + varB);
    ++degrees;
  }
  Halves result;
  result.degrees = degrees;
  if (degrees == 0) return result;
  result.chiSquare = chi / degrees;
  result.differ = chi > degrees + kHalvesSigmas * std::sqrt(2.0 * degrees);
  return result;
}

// The width of the eclipses the curve shows, from the dips that hold
// enough points to resolve them: the median of their widths, at least two
// spacings of the points; 0 when none does.
[[nodiscard]] double DipWidth(const ObservedCurve& curve, double spacing) {
  std::vector<double> widths;
  for (const FoundEclipse& dip : FindEclipses(curve, std::nullopt, std::nullopt))
    if (dip.points >= kResolvedDipPoints) widths.push_back(dip.width_days);
  if (widths.empty()) return 0;
  return std::max(MedianOf(std::move(widths)), 2 * spacing);
}

// The distinct peaks of `powers`: local maxima, highest first, each far
// enough from every higher one kept; at most kCandidates.
[[nodiscard]] std::vector<std::size_t> DistinctPeaks(const std::vector<double>& frequencies,
                                                     const std::vector<double>& powers,
                                                     const Width& width, double span) {
  std::vector<std::size_t> peaks;
  for (std::size_t k = 0; k < powers.size(); ++k) {
    const bool left = k == 0 || powers[k] >= powers[k - 1];
    const bool right = k + 1 == powers.size() || powers[k] > powers[k + 1];
    if (left && right && powers[k] > 0) peaks.push_back(k);
  }
  std::sort(peaks.begin(), peaks.end(),
            [&](std::size_t a, std::size_t b) { return powers[a] > powers[b]; });
  std::vector<std::size_t> kept;
  for (const std::size_t k : peaks) {
    if (kept.size() == kCandidates) break;
    const double f = frequencies[k];
    const double apart = kDistinctWidths * width.At(f) / span;
    if (std::none_of(kept.begin(), kept.end(),
                     [&](std::size_t j) { return std::fabs(frequencies[j] - f) < apart; }))
      kept.push_back(k);
  }
  return kept;
}

// The plot of the search into `result`: periods rising (frequencies
// falling), at most `plotPoints` (at least 1), each the highest power of its
// group of trials.
void PlotPowers(const std::vector<double>& frequencies, const std::vector<double>& powers,
                int plotPoints, PeriodSearchResult& result) {
  const std::size_t count = frequencies.size();
  const std::size_t limit = static_cast<std::size_t>(std::max(1, plotPoints));
  const std::size_t group = (count + limit - 1) / limit;
  for (std::size_t end = count; end > 0;) {
    const std::size_t start = end >= group ? end - group : 0;
    std::size_t best = start;
    for (std::size_t k = start; k < end; ++k)
      if (powers[k] > powers[best]) best = k;
    result.periods_days.push_back(1 / frequencies[best]);
    result.power_of_period.push_back(powers[best]);
    end = start;
  }
}

}  // namespace

PeriodSearchResult SearchPeriod(const ObservedCurve& curve, const PeriodSearchOptions& options,
                                const PeriodSearchProgress& progress) {
  PeriodSearchResult result;
  const std::size_t n = curve.time_days.size();
  if (n < kFewestPoints || curve.flux.size() != n) return result;
  const Prepared p = Prepare(curve);
  if (!(p.span > 0) || !(p.variance > 0)) return result;
  std::vector<double> spacings(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) spacings[k] = curve.time_days[k + 1] - curve.time_days[k];
  const double spacing = MedianOf(std::move(spacings));
  const double shortest =
      options.min_period_days > 0 ? options.min_period_days : std::max(2 * spacing, 0.1);
  const double longest = options.max_period_days > 0 ? options.max_period_days : p.span / 2;
  if (!(shortest < longest)) return result;

  Width width;
  width.share = options.width_fraction > 0 ? options.width_fraction : 0.02;
  width.days =
      options.eclipse_width_days > 0 ? options.eclipse_width_days : DipWidth(curve, spacing);
  result.eclipse_width_days = width.days;
  const auto stepAt = [&](double f) { return kDriftShare * width.At(f) / p.span; };

  const double lowest = 1 / longest, highest = 1 / shortest;
  long long trials = 0;
  for (double f = lowest; f <= highest; f += stepAt(f)) ++trials;
  result.trials = trials;

  std::vector<double> frequencies, powers;
  std::vector<Box> boxes;
  frequencies.reserve(static_cast<std::size_t>(trials));
  powers.reserve(static_cast<std::size_t>(trials));
  boxes.reserve(static_cast<std::size_t>(trials));
  BoxSearch search(p);
  const long long every = std::max(1LL, trials / 100);
  long long done = 0;
  for (double f = lowest; f <= highest; f += stepAt(f)) {
    const Box box = search.Best(f, BinsFor(width.At(f)));
    frequencies.push_back(f);
    powers.push_back(box.power);
    boxes.push_back(box);
    if (++done % every == 0 && progress &&
        !progress(static_cast<double>(done) / static_cast<double>(trials))) {
      result.stopped = true;
      break;
    }
  }
  if (frequencies.empty()) return result;

  const std::vector<std::size_t> kept = DistinctPeaks(frequencies, powers, width, p.span);
  for (const std::size_t k : kept) result.candidates.push_back({1 / frequencies[k], powers[k]});

  if (!kept.empty()) {
    const std::size_t k = kept.front();
    double f = frequencies[k];
    const bool dense = static_cast<double>(n) * width.At(f) >= kRefinePoints;
    if (dense) f = Refined(p, f, 2 * stepAt(f));
    result.best_period_days = 1 / f;
    result.candidates.front().period_days = result.best_period_days;
    result.doubled_period_days = 2 * result.best_period_days;
    const Box box = search.Best(f, boxes[k].bins);
    const Halves halves = CompareHalves(p, f, box);
    result.halves_chi_square = halves.chiSquare;
    result.halves_degrees = halves.degrees;
    result.doubled_is_period = halves.differ;
    // On 2P the two eclipses fold apart, each sharper than the two on one
    // another at P: the double refined on its own.
    if (halves.differ && dense) result.doubled_period_days = 1 / Refined(p, f / 2, stepAt(f));
    result.period_days = halves.differ ? result.doubled_period_days : result.best_period_days;
  }

  PlotPowers(frequencies, powers, options.plot_points, result);
  return result;
}

}  // namespace ebsim
