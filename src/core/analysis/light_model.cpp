#include "core/analysis/light_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/simulation/eclipse_areas.h"

namespace ebsim {

namespace {

// The program's circle constant, in which the sweep measures its times and
// the angle rule turns degrees into radians; the library's angles are true
// radians.
constexpr double kPi = kProgramPi;
constexpr double kTruePi = 3.14159265358979323846;

[[nodiscard]] double Radians(double degrees) { return kPi * degrees / 180; }

// E with E - e sin E = m for m in [0, pi], by Newton's method from `start`,
// kept inside the bracket [m, min(m + e, pi)] by bisection where a step
// would leave it. Ends at the step after which E is known to double's
// rounding: Newton's error after a step of size delta is at most e delta^2 /
// (2 (1 - e cos E)).
struct Solved {
  double E, sinE, cosE;
};

[[nodiscard]] Solved SolveKepler(double m, double e, double start) {
  double lo = m, hi = std::min(m + e, kTruePi);
  double E = std::clamp(start, lo, hi);
  for (int round = 0; round < 200; ++round) {
    const double sinE = std::sin(E), cosE = std::cos(E);
    const double f = E - e * sinE - m;
    if (f == 0) return {E, sinE, cosE};
    if (f > 0) {
      hi = E;
    } else {
      lo = E;
    }
    const double slope = 1 - e * cosE;
    const double delta = f / slope;
    const double next = E - delta;
    if (!(next > lo && next < hi)) {
      if (!(hi > lo)) return {E, sinE, cosE};
      E = lo + (hi - lo) / 2;
      continue;
    }
    if (e * delta * delta <= 0x1p-53 * slope) {
      // The sine and cosine moved by the last small step, to second order.
      return {next, sinE - delta * cosE, cosE + delta * sinE};
    }
    E = next;
  }
  return {E, std::sin(E), std::cos(E)};
}

[[nodiscard]] double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace

FitValues FitValuesOf(const SystemParams& params, double epoch) {
  FitValues values;
  values.r1 = params.r1;
  values.r2 = params.r2;
  values.iDeg = params.iDeg;
  values.totalLight = static_cast<double>(params.l1) + params.l2;
  values.share = values.totalLight != 0 ? params.l2 / values.totalLight : 0;
  values.e = params.e;
  values.wDeg = params.wDeg;
  values.epoch = epoch;
  values.period = params.t;
  return values;
}

namespace {

// tau1 / period: the sweep's time at true anomaly 90 degrees - w, the
// period added past nu = pi (the program's) as it adds it.
[[nodiscard]] double PrimaryMinimumPhase(double e, double wDeg) {
  const double circle = 2 * kPi;
  double nu = kPi / 2 - Radians(wDeg);
  nu = std::fmod(nu, circle);
  if (nu < 0) nu += circle;
  double E =
      2 * std::atan2(std::sqrt(1 - e) * std::sin(nu / 2), std::sqrt(1 + e) * std::cos(nu / 2));
  if (nu <= kPi) return (E - e * std::sin(E)) / circle;
  E -= 2 * kTruePi;
  return 1 + (E - e * std::sin(E)) / circle;
}

}  // namespace

double PrimaryMinimumTauInDouble(const FitValues& values) {
  if (!(values.e >= 0 && values.e < 1)) return NotANumber();
  return PrimaryMinimumPhase(values.e, values.wDeg) * values.period;
}

LightModel::LightModel(const FitValues& values) : values_(values) {
  valid_ = values.e >= 0 && values.e < 1 && values.period > 0 && std::isfinite(values.period) &&
           std::isfinite(values.epoch) && std::isfinite(values.r1) && std::isfinite(values.r2) &&
           std::isfinite(values.iDeg) && std::isfinite(values.wDeg) && std::isfinite(values.share);
  if (!valid_) return;
  e_ = values.e;
  rootOneMinusE2_ = std::sqrt(1 - e_ * e_);
  const double i = Radians(values.iDeg), w = Radians(values.wDeg);
  sinI_ = std::sin(i);
  const double cosI = std::cos(i);
  cos2I_ = cosI * cosI;
  sinW_ = std::sin(w);
  cosW_ = std::cos(w);
  invPeriod_ = 1 / values.period;
  primaryPhase_ = PrimaryMinimumPhase(e_, values.wDeg);
  if (e_ == 0) return;
  nodeStep_ = kTruePi / kNodes;
  nodesPerRadian_ = kNodes / kTruePi;
  double E = 0;
  for (int k = 0; k <= kNodes; ++k) {
    const double m = k == kNodes ? kTruePi : k * nodeStep_;
    const Solved solved = SolveKepler(m, e_, E);
    E = solved.E;
    const double slope = 1 / (1 - e_ * solved.cosE);
    nodeE_[static_cast<std::size_t>(k)] = E;
    nodeSlope_[static_cast<std::size_t>(k)] = slope;
    E += nodeStep_ * slope;  // the next node's start
  }
}

LightModel::Anomaly LightModel::EccentricAnomaly(double m) const {
  if (e_ == 0) return {m, std::sin(m), std::cos(m)};
  // Cubic Hermite interpolation between the nodes, then Newton's method.
  const double at = m * nodesPerRadian_;
  const int k = std::clamp(static_cast<int>(at), 0, kNodes - 1);
  const double s = at - k, s2 = s * s, s3 = s2 * s;
  const auto k0 = static_cast<std::size_t>(k), k1 = k0 + 1;
  const double start = (2 * s3 - 3 * s2 + 1) * nodeE_[k0] +
                       (s3 - 2 * s2 + s) * nodeStep_ * nodeSlope_[k0] +
                       (3 * s2 - 2 * s3) * nodeE_[k1] + (s3 - s2) * nodeStep_ * nodeSlope_[k1];
  const Solved solved = SolveKepler(m, e_, start);
  return {solved.E, solved.sinE, solved.cosE};
}

double LightModel::At(double time) const {
  if (!valid_ || !std::isfinite(time)) return NotANumber();
  // The share of a period since periastron, brought into [-1/2, 1/2) so
  // that the second half of the orbit has E in (-pi, 0), as the sweep's
  // half-angle tangent gives it.
  double u = (time - values_.epoch) * invPeriod_ + primaryPhase_;
  u -= std::floor(u);
  if (u >= 0.5) u -= 1;
  const double M = 2 * kPi * u;
  const Anomaly anomaly = EccentricAnomaly(std::fabs(M));
  const double sinE = M < 0 ? -anomaly.sinE : anomaly.sinE;
  // r = 1 - e cos E; nu from E without an angle.
  const double r = 1 - e_ * anomaly.cosE;
  const double perR = 1 / r;
  const double cosNu = (anomaly.cosE - e_) * perR;
  const double sinNu = rootOneMinusE2_ * sinE * perR;
  const double sinAlong = sinNu * cosW_ + cosNu * sinW_;
  const double cosAlong = cosNu * cosW_ - sinNu * sinW_;
  // 1 - sin^2(nu + w) sin^2 i, without its cancellation near conjunction.
  const double d = r * std::sqrt(cosAlong * cosAlong + sinAlong * sinAlong * cos2I_);
  if (!(d < values_.r1 + values_.r2)) return 1;
  const double front = sinI_ * sinAlong;
  const double frontSign = front > 0 ? 1 : (front < 0 ? -1 : 0);
  return SystemLightFractionInDouble(values_.r1, values_.r2, values_.share, d, frontSign);
}

void ModelLights(const FitValues& values, const std::vector<double>& times,
                 std::vector<double>& lights) {
  const LightModel model(values);
  lights.resize(times.size());
  for (std::size_t at = 0; at < times.size(); ++at) lights[at] = model.At(times[at]);
}

}  // namespace ebsim
