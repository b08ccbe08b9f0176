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
// Where a value has no sigma, this share of its own scale (OwnScale).
constexpr double kSmallShareOfScale = 1e-6;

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

// The coordinates a fit moves along: the values themselves, but e cos w and
// e sin w in place of e and w where both are free and the orbit is inside
// its bound. Near a circular orbit w is not determined by the light while
// those two are (the eclipses' spacing and their widths), and e = 0 is no
// bound for them.
enum class Axis { kR1, kR2, kI, kShare, kE, kW, kEpoch, kPeriod, kECosW, kESinW };

[[nodiscard]] Axis AxisOf(FitParameter parameter) { return static_cast<Axis>(parameter); }
[[nodiscard]] bool IsParameter(Axis axis) { return axis < Axis::kECosW; }
[[nodiscard]] FitParameter ParameterOf(Axis axis) { return static_cast<FitParameter>(axis); }

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

[[nodiscard]] double Coordinate(const FitValues& values, Axis axis) {
  if (axis == Axis::kECosW) return values.e * std::cos(values.wDeg * kRadiansPerDegree);
  if (axis == Axis::kESinW) return values.e * std::sin(values.wDeg * kRadiansPerDegree);
  return ValueOf(values, ParameterOf(axis));
}

// Sets one coordinate, the other of e cos w and e sin w kept.
void SetCoordinate(FitValues& values, Axis axis, double coordinate) {
  if (axis == Axis::kECosW || axis == Axis::kESinW) {
    double c = Coordinate(values, Axis::kECosW), s = Coordinate(values, Axis::kESinW);
    (axis == Axis::kECosW ? c : s) = coordinate;
    values.e = std::hypot(c, s);
    values.wDeg = std::atan2(s, c) / kRadiansPerDegree;
    return;
  }
  ValueOf(values, ParameterOf(axis)) = coordinate;
}

// Whether a fit of `free` moves e cos w and e sin w at `values`: on e's
// bound 0.99 it moves e and w, so that e can be held there while w moves.
[[nodiscard]] bool AlongEccentricityVector(const FitParameterSet& free, const FitValues& values) {
  return free.Has(FitParameter::kE) && free.Has(FitParameter::kW) && values.e < kMostEccentric;
}

[[nodiscard]] std::vector<Axis> AxesOf(const FitParameterSet& free, const FitValues& values) {
  const bool vector = AlongEccentricityVector(free, values);
  std::vector<Axis> axes;
  for (const FitParameter parameter : kFitParameters) {
    if (!free.Has(parameter)) continue;
    if (vector && parameter == FitParameter::kE) {
      axes.push_back(Axis::kECosW);
    } else if (vector && parameter == FitParameter::kW) {
      axes.push_back(Axis::kESinW);
    } else {
      axes.push_back(AxisOf(parameter));
    }
  }
  return axes;
}

// Each of e cos w and e sin w in [-0.99, 0.99]; their radius, e, is kept
// <= 0.99 after each step.
[[nodiscard]] FitBounds BoundsOf(Axis axis) {
  if (axis == Axis::kECosW || axis == Axis::kESinW) return {-kMostEccentric, kMostEccentric};
  return BoundsOf(ParameterOf(axis));
}

// The step of the central difference of each value: small against what
// changes the light visibly, large against the model's rounding (far below
// 1e-12), so that both errors stay near 1e-9 of the derivative.
[[nodiscard]] double DifferenceStep(Axis axis, const FitValues& values, double cycles) {
  switch (axis) {
    case Axis::kR1:
      return 1e-5 * std::max(values.r1, 0.01);
    case Axis::kR2:
      return 1e-5 * std::max(values.r2, 0.01);
    case Axis::kI:
      return 1e-4;
    case Axis::kShare:
    case Axis::kE:
    case Axis::kECosW:
    case Axis::kESinW:
      return 1e-6;
    case Axis::kW:
      return 1e-4;
    case Axis::kEpoch:
      return 1e-7 * values.period;
    case Axis::kPeriod:
      return 1e-7 * values.period / std::max(1.0, cycles);
  }
  return 1e-6;
}

// The size a value lives at, for a fit that has no sigma to measure its
// steps against: the radius itself, the whole of the angles and of the
// share and the eccentricity, the period for the epoch and the period's
// lever for the period.
[[nodiscard]] double OwnScale(Axis axis, const FitValues& values, double cycles) {
  switch (axis) {
    case Axis::kR1:
      return std::max(values.r1, 0.01);
    case Axis::kR2:
      return std::max(values.r2, 0.01);
    case Axis::kI:
      return 90;
    case Axis::kW:
      return 360;
    case Axis::kShare:
    case Axis::kE:
    case Axis::kECosW:
    case Axis::kESinW:
      return 1;
    case Axis::kEpoch:
      return values.period;
    case Axis::kPeriod:
      return values.period / std::max(1.0, cycles);
  }
  return 1;
}

// Whether the model has no meaning beyond a bound (a negative radius or
// eccentricity), so that a difference there is taken on one side. The
// inclination's model is the mirror image beyond 90 degrees and below 0,
// and e cos w and e sin w have an orbit on both sides of their bounds.
[[nodiscard]] bool HardBound(Axis axis) {
  return axis != Axis::kI && axis != Axis::kW && axis != Axis::kEpoch && axis != Axis::kECosW &&
         axis != Axis::kESinW;
}

[[nodiscard]] bool AtBound(Axis axis, double value) {
  const FitBounds bounds = BoundsOf(axis);
  return value <= bounds.low || value >= bounds.high;
}

[[nodiscard]] double Clamped(Axis axis, double value) {
  const FitBounds bounds = BoundsOf(axis);
  return std::clamp(value, bounds.low, bounds.high);
}

// Whether a free value is held at a bound: e at 0 only where it is fitted
// alone, as e cos w and e sin w cross e = 0 freely.
[[nodiscard]] bool HeldAtBound(const FitParameterSet& free, const FitValues& values,
                               FitParameter parameter) {
  if (parameter == FitParameter::kE && free.Has(FitParameter::kW))
    return values.e >= kMostEccentric;
  return AtBound(AxisOf(parameter), ValueOf(values, parameter));
}

[[nodiscard]] FitValues Presented(FitValues values) {
  values.wDeg = std::fmod(values.wDeg, 360.0);
  if (values.wDeg < 0) values.wDeg += 360;
  if (values.wDeg >= 360) values.wDeg = 0;
  return values;
}

// The derivatives of the model's light at `values` along the axes
// `active`, one column each, and the normal equations they make.
struct Linearised {
  std::vector<Axis> active;
  Eigen::MatrixXd normal;    // J^T W J
  Eigen::VectorXd gradient;  // J^T W (flux - model)
};

// The normal equations of the derivative `columns` along the axes `kept`,
// at the model's `lights`.
[[nodiscard]] Linearised NormalEquations(const Problem& problem, const std::vector<double>& lights,
                                         const std::vector<std::vector<double>>& columns,
                                         std::vector<Axis> kept) {
  const std::size_t n = problem.size();
  Linearised linear;
  linear.active = std::move(kept);
  const auto p = static_cast<Eigen::Index>(linear.active.size());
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

[[nodiscard]] Linearised Linearise(const Problem& problem, const FitValues& values,
                                   const std::vector<double>& lights,
                                   const std::vector<Axis>& candidates) {
  const std::size_t n = problem.size();
  const double cycles = problem.Cycles(values);
  std::vector<std::vector<double>> columns;
  std::vector<Axis> kept;
  std::vector<double> plus, minus;
  for (const Axis axis : candidates) {
    const double value = Coordinate(values, axis);
    const double h = DifferenceStep(axis, values, cycles);
    const FitBounds bounds = BoundsOf(axis);
    std::vector<double> column(n);
    const auto lightsAt = [&](double coordinate, std::vector<double>& into) {
      FitValues shifted = values;
      SetCoordinate(shifted, axis, coordinate);
      ModelLights(shifted, problem.times(), into);
    };
    // One sided (second order) where the stencil would cross a bound of no
    // model; central elsewhere.
    const bool forward = HardBound(axis) && value - h < bounds.low;
    const bool backward = !forward && HardBound(axis) && value + h > bounds.high;
    if (forward || backward) {
      const double sign = forward ? 1 : -1;
      lightsAt(value + sign * h, plus);
      lightsAt(value + sign * 2 * h, minus);
      for (std::size_t k = 0; k < n; ++k)
        column[k] = sign * (4 * plus[k] - 3 * lights[k] - minus[k]) / (2 * h);
    } else {
      lightsAt(value + h, plus);
      lightsAt(value - h, minus);
      for (std::size_t k = 0; k < n; ++k) column[k] = (plus[k] - minus[k]) / (2 * h);
    }
    double norm = 0;
    for (std::size_t k = 0; k < n; ++k) norm += problem.weight(k) * column[k] * column[k];
    // A value the observations do not see cannot be fitted.
    if (!(norm > 0) || !std::isfinite(norm)) continue;
    columns.push_back(std::move(column));
    kept.push_back(axis);
  }
  return NormalEquations(problem, lights, columns, std::move(kept));
}

// The normal matrix scaled to a unit diagonal (its conditioning then hangs
// on the correlations alone), the scale, and the matrix's factors.
struct Scaled {
  Eigen::MatrixXd matrix;
  Eigen::VectorXd scale;  // 1 / sqrt(diagonal)
  Eigen::LDLT<Eigen::MatrixXd> ldlt;
  // Whether the factors may be solved with: positive, with no pivot and no
  // reciprocal condition below kLeastConditioning. A matrix nearer singular
  // than the derivatives' own errors (some 1e-9) says nothing of the values
  // along its nearly null directions.
  bool regular = false;
};

constexpr double kLeastConditioning = 1e-10;

[[nodiscard]] Scaled ScaledNormal(const Linearised& linear) {
  Scaled scaled;
  scaled.scale = linear.normal.diagonal().cwiseSqrt().cwiseInverse();
  scaled.matrix = scaled.scale.asDiagonal() * linear.normal * scaled.scale.asDiagonal();
  scaled.ldlt.compute(scaled.matrix);
  scaled.regular = scaled.matrix.size() > 0 && scaled.ldlt.info() == Eigen::Success &&
                   scaled.ldlt.isPositive() &&
                   scaled.ldlt.vectorD().minCoeff() > kLeastConditioning &&
                   scaled.ldlt.rcond() > kLeastConditioning;
  return scaled;
}

// The covariance of the active values, (J^T W J)^-1 times the reduced
// chi-square; empty when it cannot be formed or the matrix is numerically
// singular.
[[nodiscard]] Eigen::MatrixXd Covariance(const Linearised& linear, const Scaled& scaled,
                                         double chiSquare, std::size_t points) {
  const auto p = static_cast<std::size_t>(linear.active.size());
  if (p == 0 || points <= p || !scaled.regular) return {};
  const auto size = static_cast<Eigen::Index>(p);
  const Eigen::MatrixXd inverse = scaled.ldlt.solve(Eigen::MatrixXd::Identity(size, size));
  const double reduced = chiSquare / static_cast<double>(points - p);
  return reduced * (scaled.scale.asDiagonal() * inverse * scaled.scale.asDiagonal());
}

// The axes a step may move: not those on a bound that the gradient presses
// outwards.
[[nodiscard]] std::vector<Axis> Movable(const FitValues& values, const Linearised& all) {
  std::vector<Axis> movable;
  for (std::size_t a = 0; a < all.active.size(); ++a) {
    const Axis axis = all.active[a];
    const double value = Coordinate(values, axis);
    const FitBounds bounds = BoundsOf(axis);
    const double g = all.gradient(static_cast<Eigen::Index>(a));
    if (value <= bounds.low && g <= 0) continue;
    if (value >= bounds.high && g >= 0) continue;
    movable.push_back(axis);
  }
  return movable;
}

// The part of `linear` for the axes `keep` (a subset of its own).
[[nodiscard]] Linearised Restricted(const Linearised& linear, const std::vector<Axis>& keep) {
  std::vector<Eigen::Index> at;
  for (const Axis axis : keep) {
    const auto found = std::find(linear.active.begin(), linear.active.end(), axis);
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

// The rows of the Jacobian that turn the covariance of the axes into that of
// the values, for the values it gives: one row of a unit per value fitted as
// itself; for e and w fitted as e cos w = c and e sin w = s, e = hypot(c, s)
// and w = atan2(s, c) linearised. At e = 0 the direction of e is none, and
// the row of its most uncertain direction gives e's sigma there.
struct Propagation {
  std::vector<FitParameter> parameters;
  Eigen::MatrixXd jacobian;  // one row per parameter, one column per axis
};

[[nodiscard]] Propagation Propagate(const std::vector<Axis>& active, const FitValues& values,
                                    const Eigen::MatrixXd& covariance) {
  const auto p = static_cast<Eigen::Index>(active.size());
  const auto column = [&](Axis axis) -> Eigen::Index {
    const auto found = std::find(active.begin(), active.end(), axis);
    return found == active.end() ? -1 : static_cast<Eigen::Index>(found - active.begin());
  };
  Propagation propagation;
  std::vector<Eigen::VectorXd> rows;
  for (Eigen::Index a = 0; a < p; ++a) {
    const Axis axis = active[static_cast<std::size_t>(a)];
    if (!IsParameter(axis)) continue;
    propagation.parameters.push_back(ParameterOf(axis));
    rows.push_back(Eigen::VectorXd::Unit(p, a));
  }
  const Eigen::Index ic = column(Axis::kECosW), is = column(Axis::kESinW);
  if (ic >= 0 && is >= 0) {
    const double c = Coordinate(values, Axis::kECosW), s = Coordinate(values, Axis::kESinW);
    const double e = std::hypot(c, s);
    Eigen::VectorXd eRow = Eigen::VectorXd::Zero(p), wRow = Eigen::VectorXd::Zero(p);
    if (e > 0) {
      eRow(ic) = c / e;
      eRow(is) = s / e;
      wRow(ic) = -s / (e * e) / kRadiansPerDegree;
      wRow(is) = c / (e * e) / kRadiansPerDegree;
    } else {
      Eigen::Matrix2d block;
      block << covariance(ic, ic), covariance(ic, is), covariance(is, ic), covariance(is, is);
      const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(block);
      eRow(ic) = solver.eigenvectors()(0, 1);
      eRow(is) = solver.eigenvectors()(1, 1);
    }
    propagation.parameters.push_back(FitParameter::kE);
    rows.push_back(eRow);
    // w is not determined where e is within its sigma of a circular orbit.
    const double eSigma = std::sqrt(eRow.dot(covariance * eRow));
    if (e > 0 && e >= eSigma) {
      propagation.parameters.push_back(FitParameter::kW);
      rows.push_back(wRow);
    }
  }
  propagation.jacobian.resize(static_cast<Eigen::Index>(rows.size()), p);
  for (std::size_t r = 0; r < rows.size(); ++r)
    propagation.jacobian.row(static_cast<Eigen::Index>(r)) = rows[r].transpose();
  return propagation;
}

// The sigmas and the strongest correlation of the free values at `values`.
void Uncertainties(const Problem& problem, const FitParameterSet& free, const FitValues& values,
                   const std::vector<double>& lights, double chiSquare, FitResult& result) {
  result.sigma.fill(NotANumber());
  std::vector<Axis> candidates;
  for (const Axis axis : AxesOf(free, values)) {
    if (IsParameter(axis) && HeldAtBound(free, values, ParameterOf(axis))) continue;
    candidates.push_back(axis);
  }
  const Linearised linear = Linearise(problem, values, lights, candidates);
  const Eigen::MatrixXd covariance =
      Covariance(linear, ScaledNormal(linear), chiSquare, problem.size());
  if (covariance.size() == 0) return;
  const Propagation propagation = Propagate(linear.active, values, covariance);
  const Eigen::MatrixXd propagated =
      propagation.jacobian * covariance * propagation.jacobian.transpose();
  const auto m = static_cast<Eigen::Index>(propagation.parameters.size());
  const auto parameter = [&](Eigen::Index a) {
    return propagation.parameters[static_cast<std::size_t>(a)];
  };
  for (Eigen::Index a = 0; a < m; ++a)
    result.sigma[IndexOf(parameter(a))] = std::sqrt(propagated(a, a));
  for (Eigen::Index a = 0; a < m; ++a) {
    for (Eigen::Index b = a + 1; b < m; ++b) {
      const double coefficient = propagated(a, b) / std::sqrt(propagated(a, a) * propagated(b, b));
      if (!result.strongestCorrelation ||
          std::fabs(coefficient) > std::fabs(result.strongestCorrelation->coefficient)) {
        result.strongestCorrelation = FitCorrelation{parameter(a), parameter(b), coefficient};
      }
    }
  }
}

// Where the damped steps of a fit stand: the best values so far, their
// chi-square and model lights, room for a trial's lights, and the damping.
struct FitState {
  FitValues best;
  double bestChi = 0;
  std::vector<double> bestLights, trialLights;
  double damping = 0;
};

// What the steps are measured against: each value's sigma, or where the
// matrix gives none (numerically singular, or a sigma of no number) a small
// share of the value's own scale.
[[nodiscard]] Eigen::VectorXd StepTolerance(const Problem& problem, const Linearised& linear,
                                            const Scaled& scaled, const FitState& state,
                                            const std::vector<Axis>& movable) {
  const auto p = static_cast<Eigen::Index>(movable.size());
  const Eigen::MatrixXd covariance = Covariance(linear, scaled, state.bestChi, problem.size());
  const double cycles = problem.Cycles(state.best);
  Eigen::VectorXd tolerance(p);
  for (Eigen::Index a = 0; a < p; ++a) {
    const double sigma = covariance.size() != 0 ? std::sqrt(covariance(a, a)) : NotANumber();
    tolerance(a) = std::isfinite(sigma)
                       ? kSmallStep * sigma
                       : kSmallShareOfScale *
                             OwnScale(movable[static_cast<std::size_t>(a)], state.best, cycles);
  }
  return tolerance;
}

// Whether every coordinate of `step` is below its tolerance.
[[nodiscard]] bool Small(const Eigen::VectorXd& step, const Eigen::VectorXd& tolerance) {
  for (Eigen::Index a = 0; a < step.size(); ++a) {
    if (!(std::fabs(step(a)) < tolerance(a))) return false;
  }
  return true;
}

// The values `step` leads to from `best` along `movable`, each within its
// bounds; e cos w and e sin w stepping beyond e = 0.99 are put back on it,
// along their radius.
[[nodiscard]] FitValues SteppedValues(const FitValues& best, const std::vector<Axis>& movable,
                                      const Eigen::VectorXd& step) {
  FitValues trial = best;
  for (Eigen::Index a = 0; a < step.size(); ++a) {
    const Axis axis = movable[static_cast<std::size_t>(a)];
    SetCoordinate(trial, axis, Clamped(axis, Coordinate(best, axis) + step(a)));
  }
  trial.e = std::min(trial.e, kMostEccentric);
  return trial;
}

// The step from `best` to `trial` that was taken, bounds and all.
[[nodiscard]] Eigen::VectorXd TakenStep(const FitValues& best, const FitValues& trial,
                                        const std::vector<Axis>& movable) {
  Eigen::VectorXd taken(static_cast<Eigen::Index>(movable.size()));
  for (Eigen::Index a = 0; a < taken.size(); ++a) {
    const Axis axis = movable[static_cast<std::size_t>(a)];
    taken(a) = Coordinate(trial, axis) - Coordinate(best, axis);
  }
  return taken;
}

// One iteration's damped steps from state.best, each more damped than the
// last until one lowers chi-square: that one is taken and the damping eased.
// The ending when the fit ends here: converged (a small change by a small
// step, or no better step where the Gauss-Newton step is small already), or
// no improvement within the most damping.
[[nodiscard]] std::optional<FitEnding> DampedStep(const Problem& problem,
                                                  const std::vector<Axis>& movable,
                                                  const Scaled& scaled,
                                                  const Eigen::VectorXd& scaledGradient,
                                                  const Eigen::VectorXd& tolerance,
                                                  bool gaussNewtonSmall, FitState& state) {
  for (;;) {
    Eigen::MatrixXd damped = scaled.matrix;
    damped.diagonal().array() += state.damping;
    const Eigen::VectorXd step =
        scaled.scale.cwiseProduct(Eigen::LDLT<Eigen::MatrixXd>(damped).solve(scaledGradient));
    const FitValues trial = SteppedValues(state.best, movable, step);
    const Eigen::VectorXd taken = TakenStep(state.best, trial, movable);
    const double trialChi = problem.ChiSquare(trial, state.trialLights);
    if (trialChi < state.bestChi) {
      const double change = 1 - std::sqrt(trialChi / state.bestChi);
      state.best = trial;
      state.bestChi = trialChi;
      std::swap(state.bestLights, state.trialLights);
      state.damping = std::max(state.damping / kDampingFactor, kLeastDamping);
      if (change < kSmallRmsChange && Small(taken, tolerance)) return FitEnding::kConverged;
      return std::nullopt;
    }
    if (gaussNewtonSmall) return FitEnding::kConverged;
    state.damping *= kDampingFactor;
    if (state.damping > kMostDamping) return FitEnding::kCannotImprove;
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
  const std::vector<FitParameter> freeList = ListOf(free);
  for (const FitParameter parameter : freeList)
    ValueOf(best, parameter) = Clamped(AxisOf(parameter), ValueOf(best, parameter));
  FitState state{best, 0, {}, {}, kStartDamping};
  state.bestChi = problem.ChiSquare(state.best, state.bestLights);
  FitEnding ending = FitEnding::kIterationLimit;
  int iteration = 0;
  while (iteration < maxIterations) {
    ++iteration;
    const Linearised all =
        Linearise(problem, state.best, state.bestLights, AxesOf(free, state.best));
    const std::vector<Axis> movable = Movable(state.best, all);
    if (movable.empty()) {
      ending = FitEnding::kConverged;
      break;
    }
    const Linearised linear = Restricted(all, movable);
    const Scaled scaled = ScaledNormal(linear);
    const Eigen::VectorXd scaledGradient = scaled.scale.cwiseProduct(linear.gradient);
    const Eigen::VectorXd tolerance = StepTolerance(problem, linear, scaled, state, movable);
    // A Gauss-Newton step of a singular matrix is no measure of how far the
    // minimum is.
    const bool gaussNewtonSmall =
        scaled.regular &&
        Small(scaled.scale.cwiseProduct(scaled.ldlt.solve(scaledGradient)), tolerance);
    std::optional<FitEnding> end =
        DampedStep(problem, movable, scaled, scaledGradient, tolerance, gaussNewtonSmall, state);
    if (progress && !progress({iteration, problem.Rms(state.bestLights), Presented(state.best)}) &&
        !end)
      end = FitEnding::kStoppedByCallback;
    if (end) {
      ending = *end;
      break;
    }
  }
  best = state.best;
  const std::vector<double>& bestLights = state.bestLights;
  const double bestChi = state.bestChi;

  result.values = Presented(best);
  result.iterations = iteration;
  result.rms = problem.Rms(bestLights);
  result.ending = ending;
  for (const FitParameter parameter : freeList) {
    if (HeldAtBound(free, best, parameter)) {
      result.atBound = parameter;
      break;
    }
  }
  if (result.ending == FitEnding::kConverged && result.atBound) result.ending = FitEnding::kAtBound;
  Uncertainties(problem, free, best, bestLights, bestChi, result);
  return result;
}

}  // namespace ebsim
