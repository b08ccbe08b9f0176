#include "core/analysis/light_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ebsim {

namespace {

[[nodiscard]] double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

[[nodiscard]] std::size_t IndexOf(FitParameter parameter) {
  return static_cast<std::size_t>(parameter);
}

// The thinnest a star may get and the most eccentric orbit a fit may reach.
constexpr double kLeastRadius = 1e-6;
constexpr double kLeastShare = 1e-6;
constexpr double kMostEccentric = 0.99;

// Convergence: an accepted step that changes the RMS by less than this share
// of itself...
constexpr double kSmallRmsChange = 1e-6;
// ...and moves every free value by less than this share of its sigma.
constexpr double kSmallStep = 1e-3;

// Levenberg-Marquardt's damping: where it starts, how it moves, and the most
// it may reach before a fit gives up on an iteration.
constexpr double kStartDamping = 1e-3;
constexpr double kDampingFactor = 10;
constexpr double kLeastDamping = 1e-12;
constexpr double kMostDamping = 1e12;

}  // namespace

const char* FitParameterName(FitParameter parameter) {
  switch (parameter) {
    case FitParameter::kR1:
      return "r1";
    case FitParameter::kR2:
      return "r2";
    case FitParameter::kI:
      return "i";
    case FitParameter::kShare:
      return "l2";
    case FitParameter::kE:
      return "e";
    case FitParameter::kW:
      return "w";
    case FitParameter::kEpoch:
      return "epoch";
    case FitParameter::kPeriod:
      return "t";
  }
  return "";
}

double& ValueOf(FitValues& values, FitParameter parameter) {
  switch (parameter) {
    case FitParameter::kR1:
      return values.r1;
    case FitParameter::kR2:
      return values.r2;
    case FitParameter::kI:
      return values.iDeg;
    case FitParameter::kShare:
      return values.share;
    case FitParameter::kE:
      return values.e;
    case FitParameter::kW:
      return values.wDeg;
    case FitParameter::kEpoch:
      return values.epoch;
    case FitParameter::kPeriod:
      return values.period;
  }
  return values.r1;
}

double ValueOf(const FitValues& values, FitParameter parameter) {
  FitValues copy = values;
  return ValueOf(copy, parameter);
}

FitParameterSet DefaultFreeParameters(const FitValues& start) {
  FitParameterSet free;
  for (const FitParameter p : {FitParameter::kR1, FitParameter::kR2, FitParameter::kI,
                               FitParameter::kShare, FitParameter::kEpoch}) {
    free.Add(p);
  }
  if (start.e > 0) {
    free.Add(FitParameter::kE);
    free.Add(FitParameter::kW);
  }
  return free;
}

FitBounds BoundsOf(FitParameter parameter) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  switch (parameter) {
    case FitParameter::kR1:
    case FitParameter::kR2:
      return {kLeastRadius, 1 - kLeastRadius};
    case FitParameter::kI:
      return {0, 90};
    case FitParameter::kShare:
      return {kLeastShare, 1 - kLeastShare};
    case FitParameter::kE:
      return {0, kMostEccentric};
    case FitParameter::kPeriod:
      return {1e-9, kInfinity};
    case FitParameter::kW:
    case FitParameter::kEpoch:
      return {-kInfinity, kInfinity};
  }
  return {-kInfinity, kInfinity};
}

double ModelRms(const ObservedCurve& curve, const FitValues& values) {
  if (curve.flux.empty()) return NotANumber();
  std::vector<double> lights;
  ModelLights(values, curve.time_days, lights);
  double sum = 0;
  for (std::size_t k = 0; k < lights.size(); ++k) {
    const double residual = curve.flux[k] - lights[k];
    sum += residual * residual;
  }
  return std::sqrt(sum / static_cast<double>(lights.size()));
}

namespace {

// The observations and their weights, and the model's light at one set of
// values.
class Problem {
 public:
  explicit Problem(const ObservedCurve& curve) : curve_(curve) {
    const std::size_t n = curve.flux.size();
    bool weighted = curve.flux_error.size() == n;
    for (std::size_t k = 0; weighted && k < n; ++k) {
      const double error = curve.flux_error[k];
      weighted = error > 0 && std::isfinite(error);
    }
    weights_.assign(n, 1);
    if (weighted) {
      for (std::size_t k = 0; k < n; ++k) {
        const double error = curve.flux_error[k];
        weights_[k] = 1 / (error * error);
      }
    }
  }

  [[nodiscard]] std::size_t size() const { return weights_.size(); }
  [[nodiscard]] const std::vector<double>& times() const { return curve_.time_days; }
  [[nodiscard]] double flux(std::size_t k) const { return curve_.flux[k]; }
  [[nodiscard]] double weight(std::size_t k) const { return weights_[k]; }

  // The weighted sum of squares of the residuals at `values`, with the
  // lights into `lights`; infinite where the model gives no number.
  [[nodiscard]] double ChiSquare(const FitValues& values, std::vector<double>& lights) const {
    ModelLights(values, curve_.time_days, lights);
    double sum = 0;
    for (std::size_t k = 0; k < lights.size(); ++k) {
      const double residual = curve_.flux[k] - lights[k];
      sum += weights_[k] * residual * residual;
    }
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
  }

  [[nodiscard]] double Rms(const std::vector<double>& lights) const {
    double sum = 0;
    for (std::size_t k = 0; k < lights.size(); ++k) {
      const double residual = curve_.flux[k] - lights[k];
      sum += residual * residual;
    }
    return std::sqrt(sum / static_cast<double>(lights.size()));
  }

  // The longest lever of the period: the most periods between the epoch
  // and an observation.
  [[nodiscard]] double Cycles(const FitValues& values) const {
    const double front = std::fabs(curve_.time_days.front() - values.epoch);
    const double back = std::fabs(curve_.time_days.back() - values.epoch);
    return std::max(front, back) / values.period;
  }

 private:
  const ObservedCurve& curve_;
  std::vector<double> weights_;
};

// The step of the central difference of each value: small against what
// changes the light visibly, large against the model's rounding (far below
// 1e-12), so that both errors stay near 1e-9 of the derivative.
[[nodiscard]] double DifferenceStep(FitParameter parameter, const FitValues& values,
                                    double cycles) {
  switch (parameter) {
    case FitParameter::kR1:
      return 1e-5 * std::max(values.r1, 0.01);
    case FitParameter::kR2:
      return 1e-5 * std::max(values.r2, 0.01);
    case FitParameter::kI:
      return 1e-4;
    case FitParameter::kShare:
      return 1e-6;
    case FitParameter::kE:
      return 1e-6;
    case FitParameter::kW:
      return 1e-4;
    case FitParameter::kEpoch:
      return 1e-7 * values.period;
    case FitParameter::kPeriod:
      return 1e-7 * values.period / std::max(1.0, cycles);
  }
  return 1e-6;
}

// Whether the model has no meaning beyond a bound (a negative radius or
// eccentricity), so that a difference there is taken on one side. The
// inclination's model is the mirror image beyond 90 degrees and below 0.
[[nodiscard]] bool HardBound(FitParameter parameter) {
  return parameter != FitParameter::kI && parameter != FitParameter::kW &&
         parameter != FitParameter::kEpoch;
}

[[nodiscard]] bool AtBound(FitParameter parameter, double value) {
  const FitBounds bounds = BoundsOf(parameter);
  return value <= bounds.low || value >= bounds.high;
}

[[nodiscard]] double Clamped(FitParameter parameter, double value) {
  const FitBounds bounds = BoundsOf(parameter);
  return std::clamp(value, bounds.low, bounds.high);
}

[[nodiscard]] FitValues Presented(FitValues values) {
  values.wDeg = std::fmod(values.wDeg, 360.0);
  if (values.wDeg < 0) values.wDeg += 360;
  if (values.wDeg >= 360) values.wDeg = 0;
  return values;
}

// The derivatives of the model's light at `values` for the parameters
// `active`, one column each, and the normal equations they make.
struct Linearised {
  std::vector<FitParameter> active;
  Eigen::MatrixXd normal;    // J^T W J
  Eigen::VectorXd gradient;  // J^T W (flux - model)
};

[[nodiscard]] Linearised Linearise(const Problem& problem, const FitValues& values,
                                   const std::vector<double>& lights,
                                   const std::vector<FitParameter>& candidates) {
  const std::size_t n = problem.size();
  const double cycles = problem.Cycles(values);
  std::vector<std::vector<double>> columns;
  std::vector<FitParameter> kept;
  std::vector<double> plus, minus;
  for (const FitParameter parameter : candidates) {
    const double value = ValueOf(values, parameter);
    const double h = DifferenceStep(parameter, values, cycles);
    const FitBounds bounds = BoundsOf(parameter);
    FitValues shifted = values;
    std::vector<double> column(n);
    // One sided (second order) where the stencil would cross a bound of no
    // model; central elsewhere.
    const bool forward = HardBound(parameter) && value - h < bounds.low;
    const bool backward = !forward && HardBound(parameter) && value + h > bounds.high;
    if (forward || backward) {
      const double sign = forward ? 1 : -1;
      ValueOf(shifted, parameter) = value + sign * h;
      ModelLights(shifted, problem.times(), plus);
      ValueOf(shifted, parameter) = value + sign * 2 * h;
      ModelLights(shifted, problem.times(), minus);
      for (std::size_t k = 0; k < n; ++k)
        column[k] = sign * (4 * plus[k] - 3 * lights[k] - minus[k]) / (2 * h);
    } else {
      ValueOf(shifted, parameter) = value + h;
      ModelLights(shifted, problem.times(), plus);
      ValueOf(shifted, parameter) = value - h;
      ModelLights(shifted, problem.times(), minus);
      for (std::size_t k = 0; k < n; ++k) column[k] = (plus[k] - minus[k]) / (2 * h);
    }
    double norm = 0;
    for (std::size_t k = 0; k < n; ++k) norm += problem.weight(k) * column[k] * column[k];
    // A value the observations do not see cannot be fitted.
    if (!(norm > 0) || !std::isfinite(norm)) continue;
    columns.push_back(std::move(column));
    kept.push_back(parameter);
  }
  Linearised linear;
  linear.active = kept;
  const auto p = static_cast<Eigen::Index>(kept.size());
  linear.normal = Eigen::MatrixXd::Zero(p, p);
  linear.gradient = Eigen::VectorXd::Zero(p);
  for (Eigen::Index a = 0; a < p; ++a) {
    const std::vector<double>& ca = columns[static_cast<std::size_t>(a)];
    double g = 0;
    for (std::size_t k = 0; k < n; ++k)
      g += problem.weight(k) * ca[k] * (problem.flux(k) - lights[k]);
    linear.gradient(a) = g;
    for (Eigen::Index b = 0; b <= a; ++b) {
      const std::vector<double>& cb = columns[static_cast<std::size_t>(b)];
      double sum = 0;
      for (std::size_t k = 0; k < n; ++k) sum += problem.weight(k) * ca[k] * cb[k];
      linear.normal(a, b) = linear.normal(b, a) = sum;
    }
  }
  return linear;
}

// The normal matrix scaled to a unit diagonal (its conditioning then hangs
// on the correlations alone) and the scale.
struct Scaled {
  Eigen::MatrixXd matrix;
  Eigen::VectorXd scale;  // 1 / sqrt(diagonal)
};

[[nodiscard]] Scaled ScaledNormal(const Linearised& linear) {
  Scaled scaled;
  scaled.scale = linear.normal.diagonal().cwiseSqrt().cwiseInverse();
  scaled.matrix = scaled.scale.asDiagonal() * linear.normal * scaled.scale.asDiagonal();
  return scaled;
}

// The covariance of the active values, (J^T W J)^-1 times the reduced
// chi-square; empty when it cannot be formed.
[[nodiscard]] Eigen::MatrixXd Covariance(const Linearised& linear, double chiSquare,
                                         std::size_t points) {
  const auto p = static_cast<std::size_t>(linear.active.size());
  if (p == 0 || points <= p) return {};
  const Scaled scaled = ScaledNormal(linear);
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(scaled.matrix);
  if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) return {};
  const auto size = static_cast<Eigen::Index>(p);
  const Eigen::MatrixXd inverse = ldlt.solve(Eigen::MatrixXd::Identity(size, size));
  const double reduced = chiSquare / static_cast<double>(points - p);
  return reduced * (scaled.scale.asDiagonal() * inverse * scaled.scale.asDiagonal());
}

// The free values a step may move: not those on a bound that the gradient
// presses outwards.
[[nodiscard]] std::vector<FitParameter> Movable(const FitParameterSet& free,
                                                const FitValues& values, const Linearised& all) {
  std::vector<FitParameter> movable;
  for (std::size_t a = 0; a < all.active.size(); ++a) {
    const FitParameter parameter = all.active[a];
    if (!free.Has(parameter)) continue;
    const double value = ValueOf(values, parameter);
    const FitBounds bounds = BoundsOf(parameter);
    const double g = all.gradient(static_cast<Eigen::Index>(a));
    if (value <= bounds.low && g <= 0) continue;
    if (value >= bounds.high && g >= 0) continue;
    movable.push_back(parameter);
  }
  return movable;
}

// The part of `linear` for the parameters `keep` (a subset of its own).
[[nodiscard]] Linearised Restricted(const Linearised& linear,
                                    const std::vector<FitParameter>& keep) {
  std::vector<Eigen::Index> at;
  for (const FitParameter parameter : keep) {
    const auto found = std::find(linear.active.begin(), linear.active.end(), parameter);
    at.push_back(static_cast<Eigen::Index>(found - linear.active.begin()));
  }
  Linearised part;
  part.active = keep;
  const auto p = static_cast<Eigen::Index>(keep.size());
  part.normal.resize(p, p);
  part.gradient.resize(p);
  for (Eigen::Index a = 0; a < p; ++a) {
    part.gradient(a) = linear.gradient(at[static_cast<std::size_t>(a)]);
    for (Eigen::Index b = 0; b < p; ++b)
      part.normal(a, b) =
          linear.normal(at[static_cast<std::size_t>(a)], at[static_cast<std::size_t>(b)]);
  }
  return part;
}

[[nodiscard]] std::vector<FitParameter> ListOf(const FitParameterSet& set) {
  std::vector<FitParameter> list;
  for (const FitParameter parameter : kFitParameters) {
    if (set.Has(parameter)) list.push_back(parameter);
  }
  return list;
}

// The sigmas and the strongest correlation of the free values at `values`.
void Uncertainties(const Problem& problem, const FitParameterSet& free, const FitValues& values,
                   const std::vector<double>& lights, double chiSquare, FitResult& result) {
  result.sigma.fill(NotANumber());
  std::vector<FitParameter> candidates;
  for (const FitParameter parameter : ListOf(free)) {
    if (!AtBound(parameter, ValueOf(values, parameter))) candidates.push_back(parameter);
  }
  const Linearised linear = Linearise(problem, values, lights, candidates);
  const Eigen::MatrixXd covariance = Covariance(linear, chiSquare, problem.size());
  if (covariance.size() == 0) return;
  const auto p = static_cast<Eigen::Index>(linear.active.size());
  for (Eigen::Index a = 0; a < p; ++a)
    result.sigma[IndexOf(linear.active[static_cast<std::size_t>(a)])] = std::sqrt(covariance(a, a));
  for (Eigen::Index a = 0; a < p; ++a) {
    for (Eigen::Index b = a + 1; b < p; ++b) {
      const double coefficient = covariance(a, b) / std::sqrt(covariance(a, a) * covariance(b, b));
      if (!result.strongestCorrelation ||
          std::fabs(coefficient) > std::fabs(result.strongestCorrelation->coefficient)) {
        result.strongestCorrelation =
            FitCorrelation{linear.active[static_cast<std::size_t>(a)],
                           linear.active[static_cast<std::size_t>(b)], coefficient};
      }
    }
  }
}

}  // namespace

FitResult FitLight(const ObservedCurve& curve, const FitValues& start, FitParameterSet free,
                   const FitCallback& progress, int maxIterations) {
  FitResult result;
  result.values = start;
  result.sigma.fill(NotANumber());
  result.points = static_cast<long long>(curve.flux.size());
  if (curve.flux.empty() || curve.time_days.size() != curve.flux.size()) {
    result.ending = FitEnding::kNoObservations;
    result.rms = NotANumber();
    return result;
  }
  const Problem problem(curve);
  std::vector<double> lights;
  result.rms = ModelRms(curve, start);
  if (free.Empty()) {
    result.ending = FitEnding::kNothingFree;
    return result;
  }
  // A model without an orbit (no period) has no eclipse either.
  ModelLights(start, curve.time_days, lights);
  if (std::none_of(lights.begin(), lights.end(), [](double light) { return light < 1; })) {
    result.ending = FitEnding::kNoEclipse;
    return result;
  }

  FitValues best = start;
  for (const FitParameter parameter : ListOf(free))
    ValueOf(best, parameter) = Clamped(parameter, ValueOf(best, parameter));
  std::vector<double> bestLights, trialLights;
  double bestChi = problem.ChiSquare(best, bestLights);
  double damping = kStartDamping;
  FitEnding ending = FitEnding::kIterationLimit;
  int iteration = 0;
  const std::vector<FitParameter> freeList = ListOf(free);
  while (iteration < maxIterations) {
    ++iteration;
    const Linearised all = Linearise(problem, best, bestLights, freeList);
    const std::vector<FitParameter> movable = Movable(free, best, all);
    if (movable.empty()) {
      ending = FitEnding::kConverged;
      break;
    }
    const Linearised linear = Restricted(all, movable);
    const Scaled scaled = ScaledNormal(linear);
    const Eigen::VectorXd scaledGradient = scaled.scale.cwiseProduct(linear.gradient);
    const auto p = static_cast<Eigen::Index>(movable.size());
    // The sigmas the steps are measured against, and the Gauss-Newton step.
    const Eigen::MatrixXd covariance = Covariance(linear, bestChi, problem.size());
    Eigen::VectorXd sigma = Eigen::VectorXd::Constant(p, std::numeric_limits<double>::infinity());
    if (covariance.size() != 0) sigma = covariance.diagonal().cwiseSqrt();
    const auto small = [&](const Eigen::VectorXd& step) {
      for (Eigen::Index a = 0; a < p; ++a) {
        if (!(std::fabs(step(a)) < kSmallStep * sigma(a))) return false;
      }
      return true;
    };
    const Eigen::LDLT<Eigen::MatrixXd> plain(scaled.matrix);
    const bool gaussNewtonSmall = plain.info() == Eigen::Success &&
                                  small(scaled.scale.cwiseProduct(plain.solve(scaledGradient)));

    bool accepted = false, done = false;
    while (!accepted) {
      Eigen::MatrixXd damped = scaled.matrix;
      damped.diagonal().array() += damping;
      const Eigen::VectorXd step =
          scaled.scale.cwiseProduct(Eigen::LDLT<Eigen::MatrixXd>(damped).solve(scaledGradient));
      FitValues trial = best;
      Eigen::VectorXd taken(p);
      for (Eigen::Index a = 0; a < p; ++a) {
        const FitParameter parameter = movable[static_cast<std::size_t>(a)];
        const double before = ValueOf(best, parameter);
        ValueOf(trial, parameter) = Clamped(parameter, before + step(a));
        taken(a) = ValueOf(trial, parameter) - before;
      }
      const double trialChi = problem.ChiSquare(trial, trialLights);
      if (trialChi < bestChi) {
        const double change = 1 - std::sqrt(trialChi / bestChi);
        accepted = true;
        best = trial;
        bestChi = trialChi;
        std::swap(bestLights, trialLights);
        damping = std::max(damping / kDampingFactor, kLeastDamping);
        if (change < kSmallRmsChange && small(taken)) {
          ending = FitEnding::kConverged;
          done = true;
        }
        break;
      }
      if (gaussNewtonSmall) {
        ending = FitEnding::kConverged;
        done = true;
        break;
      }
      damping *= kDampingFactor;
      if (damping > kMostDamping) {
        ending = FitEnding::kCannotImprove;
        done = true;
        break;
      }
    }
    if (progress && !progress({iteration, problem.Rms(bestLights), Presented(best)})) {
      ending = done ? ending : FitEnding::kStoppedByCallback;
      if (!done) done = true;
    }
    if (done) break;
  }

  result.values = Presented(best);
  result.iterations = iteration;
  result.rms = problem.Rms(bestLights);
  result.ending = ending;
  for (const FitParameter parameter : freeList) {
    if (AtBound(parameter, ValueOf(best, parameter))) {
      result.atBound = parameter;
      break;
    }
  }
  if (result.ending == FitEnding::kConverged && result.atBound) result.ending = FitEnding::kAtBound;
  Uncertainties(problem, free, best, bestLights, bestChi, result);
  return result;
}

}  // namespace ebsim
