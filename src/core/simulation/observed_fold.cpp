#include "core/simulation/observed_fold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/simulation/eclipse_timing.h"
#include "core/simulation/stored_real.h"
#include "core/simulation/time_from_anomaly.h"

namespace ebsim {

namespace {

constexpr std::size_t kMedianWindow = 5;

[[nodiscard]] double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

// The median of 1 to kMedianWindow values, by an insertion sort.
[[nodiscard]] float SmallMedian(const float* first, std::size_t count) {
  std::array<float, kMedianWindow> values{};
  count = std::min(count, kMedianWindow);
  for (std::size_t at = 0; at < count; ++at) {
    std::size_t to = at;
    for (; to > 0 && values[to - 1] > first[at]; --to) values[to] = values[to - 1];
    values[to] = first[at];
  }
  if (count % 2 == 1) return values[count / 2];
  return static_cast<float>((static_cast<double>(values[count / 2 - 1]) + values[count / 2]) / 2);
}

// x brought into [0, period) for a positive period, by whole periods; the
// rounding may leave a value a hair outside, which the two tests bring in.
[[nodiscard]] double Wrapped(double x, double period) {
  double wrapped = x - std::floor(x / period) * period;
  if (wrapped < 0) wrapped += period;
  if (wrapped >= period) wrapped -= period;
  return wrapped;
}

}  // namespace

double DefaultEpoch(const ObservedCurve& curve, std::optional<double> period_days) {
  if (curve.epoch_days) return *curve.epoch_days;
  if (const std::optional<double> timed =
          TimedPrimaryMinimum(curve, period_days ? period_days : curve.period_days, std::nullopt))
    return *timed;
  const std::size_t n = curve.flux.size();
  if (n == 0) return 0;
  double faintestTime = curve.time_days[0];
  float faintest = std::numeric_limits<float>::infinity();
  for (std::size_t at = 0; at < n; ++at) {
    const std::size_t first = at >= kMedianWindow / 2 ? at - kMedianWindow / 2 : 0;
    const std::size_t last = std::min(n, at + kMedianWindow / 2 + 1);
    const float median = SmallMedian(curve.flux.data() + first, last - first);
    if (median < faintest) {
      faintest = median;
      faintestTime = curve.time_days[at];
    }
  }
  return faintestTime;
}

double CarriedEpoch(double epoch, std::optional<double> period_days, const ObservedCurve& curve) {
  if (!period_days || !(*period_days > 0) || !std::isfinite(*period_days) ||
      curve.time_days.empty() || !std::isfinite(epoch))
    return epoch;
  const double middle = (curve.time_days.front() + curve.time_days.back()) / 2;
  const double periods = std::round((middle - epoch) / *period_days);
  if (!(std::fabs(periods) <= 1e9)) return epoch;
  return epoch + periods * *period_days;
}

float PrimaryMinimumTau(const SystemParams& params) {
  const long double circle = static_cast<long double>(params.pi) * 2;
  long double nu = static_cast<long double>(params.pi) / 2 - params.w;
  if (std::isfinite(nu) && circle > 0) {
    nu = std::fmod(nu, circle);
    if (nu < 0) nu += circle;
  }
  return TimeFromAnomaly(StoreReal(nu), params.e, params.t, params.pi);
}

std::vector<FoldedPoint> FoldObserved(const ObservedLight& observed, const SystemParams& params) {
  std::vector<FoldedPoint> points;
  const double period = params.t;
  if (!(period > 0) || !std::isfinite(period)) return points;
  const double tau1 = PrimaryMinimumTau(params);
  const double totalLight = static_cast<double>(params.l1) + params.l2;
  const ObservedCurve& curve = observed.curve;
  points.resize(curve.flux.size());
  // tau1 + ((T - T0) mod t), brought into [0, t), is (tau1 + T - T0) mod t.
  const double shift = std::isfinite(tau1) ? tau1 - observed.epoch_days : NotANumber();
  for (std::size_t at = 0; at < points.size(); ++at) {
    points[at].tau = static_cast<float>(Wrapped(curve.time_days[at] + shift, period));
    points[at].light = static_cast<float>(curve.flux[at] * totalLight);
  }
  return points;
}

double FitRms(const std::vector<FoldedPoint>& points, const std::vector<Point>& steps, float period,
              float totalLight) {
  const double t = period;
  const double light = std::fabs(static_cast<double>(totalLight));
  if (points.empty() || steps.empty() || !(t > 0) || !std::isfinite(t) || !(light > 0) ||
      !std::isfinite(light))
    return NotANumber();
  // The model as a closed curve: the last step a period early in front, the
  // first step a period late behind.
  std::vector<double> taus, lights;
  taus.reserve(steps.size() + 2);
  lights.reserve(steps.size() + 2);
  taus.push_back(static_cast<double>(steps.back().x) - t);
  lights.push_back(steps.back().y);
  for (const Point& step : steps) {
    taus.push_back(step.x);
    lights.push_back(step.y);
  }
  taus.push_back(static_cast<double>(steps.front().x) + t);
  lights.push_back(steps.front().y);
  // A sweep's times rise; any that do not (or are no number) give no fit.
  for (std::size_t k = 1; k < taus.size(); ++k)
    if (!(taus[k - 1] <= taus[k])) return NotANumber();
  // Where to start looking for the segment of a time: for each of as many
  // equal cells as there are nodes, the last node at or before the cell's
  // start, so that finding a point's segment takes a step or two. The cell
  // of a time is only where the search starts: it goes back as well as on,
  // so a cell one off (the product by the inverse width) finds the same.
  const std::size_t last = taus.size() - 1;
  const double first = taus.front(), cellWidth = (taus.back() - first) / static_cast<double>(last);
  const double perCell = cellWidth > 0 ? 1 / cellWidth : 0;
  std::vector<std::size_t> cellStart(last + 1, 0);
  for (std::size_t cell = 0, k = 0; cell <= last; ++cell) {
    const double start = first + static_cast<double>(cell) * cellWidth;
    while (k + 1 < last && taus[k + 1] <= start) ++k;
    cellStart[cell] = k;
  }
  double sum = 0;
  std::size_t k = 0;
  for (const FoldedPoint& point : points) {
    const double tau = point.tau;
    if (!std::isfinite(tau)) return NotANumber();
    // The segment [k, k + 1] that holds tau; the end segments hold what lies beyond.
    // Points in time order mostly lie in the segment of the one before or
    // the next; the search starts there, and elsewhere (a new period, a gap,
    // points in no order) at tau's cell.
    const bool near = taus[k] <= tau && (k + 2 > last || tau < taus[k + 2]);
    if (!near) {
      const double cell = (tau - first) * perCell;
      k = cellStart[cell <= 0                           ? 0
                    : cell >= static_cast<double>(last) ? last
                                                        : static_cast<std::size_t>(cell)];
    }
    while (k > 0 && taus[k] > tau) --k;
    while (k + 1 < last && taus[k + 1] <= tau) ++k;
    const double t0 = taus[k], t1 = taus[k + 1];
    const double l0 = lights[k], l1 = lights[k + 1];
    const double model =
        t1 > t0 ? l0 + (l1 - l0) * std::clamp((tau - t0) / (t1 - t0), 0.0, 1.0) : l1;
    const double residual = (point.light - model) / light;
    sum += residual * residual;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

}  // namespace ebsim
