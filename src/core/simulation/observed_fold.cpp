#include "core/simulation/observed_fold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/simulation/eclipse_timing.h"
#include "core/simulation/model_curve.h"
#include "core/simulation/stored_real.h"
#include "core/simulation/time_from_anomaly.h"

namespace ebsim {

namespace {

[[nodiscard]] double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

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
  double faintest = std::numeric_limits<double>::infinity();
  const std::vector<double> smooth = RunningMedian(curve.flux);
  for (std::size_t at = 0; at < n; ++at) {
    if (smooth[at] < faintest) {
      faintest = smooth[at];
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

namespace {

// Whether a fit can be measured at all: points to measure, a run's steps to
// measure them by, and a period and a total light that are positive numbers.
[[nodiscard]] bool FitMeasurable(const std::vector<FoldedPoint>& points,
                                 const std::vector<Point>& steps, double period, double light) {
  return !points.empty() && !steps.empty() && period > 0 && std::isfinite(period) && light > 0 &&
         std::isfinite(light);
}

// The root mean square of the points' distances from `model` in units of
// `light`; NaN when a point's phase is no number.
[[nodiscard]] double RmsAbout(const ClosedModel& model, const std::vector<FoldedPoint>& points,
                              double light) {
  double sum = 0;
  std::size_t segment = 0;
  for (const FoldedPoint& point : points) {
    const double tau = point.tau;
    if (!std::isfinite(tau)) return NotANumber();
    const double residual = (point.light - model.At(tau, segment)) / light;
    sum += residual * residual;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

}  // namespace

double FitRms(const std::vector<FoldedPoint>& points, const std::vector<Point>& steps, float period,
              float totalLight) {
  const double t = period;
  const double light = std::fabs(static_cast<double>(totalLight));
  if (!FitMeasurable(points, steps, t, light)) return NotANumber();
  const ClosedModel model(steps, t);
  if (!model.valid()) return NotANumber();
  return RmsAbout(model, points, light);
}

}  // namespace ebsim
