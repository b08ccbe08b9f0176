#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/analysis/light_model.h"
#include "core/simulation/observed_curve.h"

namespace ebsim {

// The values a fit may free, in the order of FitValues.
enum class FitParameter { kR1, kR2, kI, kShare, kE, kW, kEpoch, kPeriod };
inline constexpr int kFitParameterCount = 8;
inline constexpr std::array<FitParameter, kFitParameterCount> kFitParameters = {
    FitParameter::kR1, FitParameter::kR2, FitParameter::kI,     FitParameter::kShare,
    FitParameter::kE,  FitParameter::kW,  FitParameter::kEpoch, FitParameter::kPeriod};

// The name a parameter is typed as: r1, r2, i, l2, e, w, epoch, t.
[[nodiscard]] const char* FitParameterName(FitParameter parameter);

[[nodiscard]] double& ValueOf(FitValues& values, FitParameter parameter);
[[nodiscard]] double ValueOf(const FitValues& values, FitParameter parameter);

// Which parameters a fit frees.
class FitParameterSet {
 public:
  [[nodiscard]] bool Has(FitParameter parameter) const { return (bits_ & Bit(parameter)) != 0; }
  void Add(FitParameter parameter) { bits_ = static_cast<std::uint8_t>(bits_ | Bit(parameter)); }
  void Remove(FitParameter parameter) {
    bits_ = static_cast<std::uint8_t>(bits_ & ~Bit(parameter));
  }
  [[nodiscard]] bool Empty() const { return bits_ == 0; }
  [[nodiscard]] bool operator==(const FitParameterSet& other) const { return bits_ == other.bits_; }

 private:
  [[nodiscard]] static unsigned Bit(FitParameter parameter) {
    return 1u << static_cast<unsigned>(parameter);
  }
  std::uint8_t bits_ = 0;
};

// r1, r2, i, the share and the epoch, and e and w where the start's e > 0.
[[nodiscard]] FitParameterSet DefaultFreeParameters(const FitValues& start);

// The bounds a fit keeps each value in: 0 < r < 1, 0 <= i <= 90 degrees, 0 <
// share < 1, 0 <= e <= 0.99 (the orbits Kepler's equation is solved for to
// the last bits), a positive period; w and the epoch are free of bounds.
// With e and w both free the fit moves e cos w and e sin w instead, each in
// [-0.99, 0.99] and their radius e kept <= 0.99: e = 0 is then no bound.
struct FitBounds {
  double low, high;
};
[[nodiscard]] FitBounds BoundsOf(FitParameter parameter);

// After each iteration: the best values so far and their RMS.
struct FitProgress {
  int iteration;
  double rms;
  FitValues values;
};
// Returns false to stop the fit; the best values so far are its result.
using FitCallback = std::function<bool(const FitProgress&)>;

enum class FitEnding {
  // An accepted step changed the RMS by less than 1e-6 of itself and moved
  // every free value by less than 1e-3 of its sigma, or 1e-6 of the value's
  // own scale where it has none (or no step could lower the RMS and the
  // Gauss-Newton step of a matrix not numerically singular was that small).
  kConverged,
  kIterationLimit,
  kStoppedByCallback,
  // No step lowered the RMS, however short, while the step was not small.
  kCannotImprove,
  // Converged with a free value held at one of its bounds (FitResult::atBound).
  kAtBound,
  // Nothing done, the start values kept:
  kNoObservations,
  kNothingFree,
  kNoEclipse,  // no observed time lies in an eclipse of the start's model
};

struct FitCorrelation {
  FitParameter first, second;
  double coefficient;
};

struct FitResult {
  FitValues values;
  // 1-sigma of each free value from the covariance (J^T W J)^-1 scaled by
  // the reduced chi-square (e's and w's propagated from that of e cos w and
  // e sin w when both are free); NaN for a value fixed, held at a bound, or
  // not determined by the observations (w where e is below its sigma).
  std::array<double, kFitParameterCount> sigma{};
  FitEnding ending = FitEnding::kConverged;
  std::optional<FitParameter> atBound;  // the first free value at a bound, if any
  // The pair of free values most strongly correlated, when two or more have
  // a sigma.
  std::optional<FitCorrelation> strongestCorrelation;
  double rms = 0;  // as ModelRms
  int iterations = 0;
  long long points = 0;
};

// The most iterations of a fit.
inline constexpr int kFitIterationLimit = 100;

// The root of the mean square of (flux - model light) over every point of
// the curve, the light as a fraction of l1 + l2: FitRms with the model of
// the light instead of a run's steps. NaN for no point or values without an
// orbit.
[[nodiscard]] double ModelRms(const ObservedCurve& curve, const FitValues& values);

// A bounded Levenberg-Marquardt least-squares fit of the model of the light
// to the observed curve, from `start`, of the parameters `free`; the others
// keep their start values, l1 + l2 is kept. Each point weighs 1 / error^2
// when the curve gives every point a positive error, else all weigh alike.
// Values stepping out of their bounds are put back on them (the step
// projected), and a value on a bound that the gradient presses outwards is
// held there for the iteration; e and w both free are fitted as e cos w and
// e sin w, which near a circular orbit are determined where w is not.
// Derivatives by central differences, one sided at a bound. `progress`,
// when set, is called after each iteration. w comes back in [0, 360).
[[nodiscard]] FitResult FitLight(const ObservedCurve& curve, const FitValues& start,
                                 FitParameterSet free, const FitCallback& progress = {},
                                 int maxIterations = kFitIterationLimit);

}  // namespace ebsim
