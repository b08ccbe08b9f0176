#pragma once

#include <cmath>
#include <limits>

namespace ebsim {

// A formula of extended precision taken in double, with a bound on how far
// the double value may lie from the exact value of the formula: where no
// midpoint between two floats is that near, the float stored is the one the
// extended formula stores. The extended formula's own distance from the exact
// value obeys the same propagation with roundings of 2^-64 instead of 2^-53,
// so it stays far below the bound, which counts every rounding of double as a
// whole unit in the last place (twice its largest error) for that reason.
//
// Only the sums, products, quotients and roots of the orbit and eclipse
// formulas, the sine, cosine and arc tangent of the library, and values given
// exactly are needed.
struct BoundedReal {
  double value = 0;
  double error = 0;  // |value - exact| <= error
};

namespace bounded {

// A unit in the last place of double, relative, and the smallest step of its
// subnormal range, which bounds the rounding of a result near zero.
constexpr double kUnit = 0x1p-52;
constexpr double kTiniest = std::numeric_limits<double>::denorm_min();

[[nodiscard]] inline double Rounding(double value) { return std::fabs(value) * kUnit + kTiniest; }

}  // namespace bounded

// A value the formula takes as it is (a float, a sum of floats known exact).
[[nodiscard]] inline BoundedReal Exactly(double value) { return {value, 0}; }

// An extended constant as the nearest double: off by half a unit in its last
// place.
[[nodiscard]] inline BoundedReal FromExtended(long double value) {
  const auto nearest = static_cast<double>(value);
  return {nearest, bounded::Rounding(nearest)};
}

// A sum with the exact error of its rounding (Knuth's two-sum), so that a sum
// of values given exactly is known exactly where double holds it.
[[nodiscard]] inline BoundedReal operator+(BoundedReal a, BoundedReal b) {
  const double sum = a.value + b.value;
  const double bPart = sum - a.value;
  const double lost = (a.value - (sum - bPart)) + (b.value - bPart);
  return {sum, a.error + b.error + std::fabs(lost)};
}

[[nodiscard]] inline BoundedReal operator-(BoundedReal a, BoundedReal b) {
  return a + BoundedReal{-b.value, b.error};
}

[[nodiscard]] inline BoundedReal operator*(BoundedReal a, BoundedReal b) {
  const double product = a.value * b.value;
  return {product, std::fabs(a.value) * b.error + std::fabs(b.value) * a.error + a.error * b.error +
                       bounded::Rounding(product)};
}

// A quotient whose divisor may lie as near zero as its error gets an infinite
// bound: no float is sure then.
[[nodiscard]] inline BoundedReal operator/(BoundedReal a, BoundedReal b) {
  const double quotient = a.value / b.value;
  const double least = std::fabs(b.value) - b.error;
  if (!(least > 0)) return {quotient, std::numeric_limits<double>::infinity()};
  // |a/b - A/B| <= (|a - A| + |a/b| |b - B|) / |B|, with |B| >= least.
  return {quotient,
          (a.error + std::fabs(quotient) * b.error) / least + bounded::Rounding(quotient)};
}

// The square root of a value whose error may reach below zero has no sure
// bound near zero either.
[[nodiscard]] inline BoundedReal SquareRoot(BoundedReal a) {
  const double root = std::sqrt(a.value);
  const double least = a.value - a.error;
  if (!(least > 0)) return {root, std::numeric_limits<double>::infinity()};
  // |sqrt(a) - sqrt(A)| = |a - A| / (sqrt(a) + sqrt(A)) <= |a - A| / sqrt(least).
  return {root, a.error / std::sqrt(least) + bounded::Rounding(root)};
}

// The library's sine and cosine of double lie within an ulp of the exact
// value; the extended ones within a few of theirs, and (whatever their
// argument reduction) within 2^-62 absolute. Both move no faster than their
// argument.
constexpr double kLibraryUlps = 2;
constexpr double kExtendedLibraryError = 0x1p-62;

[[nodiscard]] inline BoundedReal Sine(BoundedReal a) {
  const double sine = std::sin(a.value);
  return {sine, a.error + kLibraryUlps * bounded::Rounding(sine) + kExtendedLibraryError};
}

[[nodiscard]] inline BoundedReal Cosine(BoundedReal a) {
  const double cosine = std::cos(a.value);
  return {cosine, a.error + kLibraryUlps * bounded::Rounding(cosine) + kExtendedLibraryError};
}

[[nodiscard]] inline BoundedReal ArcTangent(BoundedReal a) {
  const double angle = std::atan(a.value);
  return {angle, a.error + kLibraryUlps * bounded::Rounding(angle) + kExtendedLibraryError};
}

// The square of a float, exact in double (24 significant bits twice).
[[nodiscard]] inline BoundedReal SquareOf(float value) {
  return Exactly(static_cast<double>(value) * value);
}

// The float nearest v when it is sure to be the float nearest the value v
// stands for, which lies within `error` of v: no midpoint between two floats
// is that near, or v is that value (error 0). False for zero (its sign is not sure), the ends of
// the range and values that are no number.
[[nodiscard]] inline bool SureFloat(double v, double error, float& stored) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (!(std::fabs(v) < kLargest) || !(error < kLargest)) return false;
  const auto nearest = static_cast<float>(v);
  if (nearest == 0) return false;
  // Rounding never reverses order: where both ends of the interval round to
  // one float, so does everything between. Each end loses at most half an ulp
  // of double to its own rounding, so the interval is widened to a whole ulp
  // of v at least: then a midpoint at v itself, or within the half ulp, falls
  // between two ends that round apart. A value known exactly rounds the same
  // way in either precision, a midpoint included.
  if (error != 0) {
    const double reach = std::fmax(error, std::fabs(v) * bounded::kUnit);
    // Both ends within the range of float, so that they convert.
    if (!(std::fabs(v) + reach < kLargest)) return false;
    if (!(static_cast<float>(v - reach) == nearest && static_cast<float>(v + reach) == nearest)) {
      return false;
    }
  }
  stored = nearest;
  return true;
}

// The float the extended formula stores for `real`: SureFloat above, with
// the bound counted twice, so that the extended value's own distance from
// the exact one is covered too.
[[nodiscard]] inline bool SureFloat(BoundedReal real, float& stored) {
  return SureFloat(real.value, 2 * real.error, stored);
}

// The sign of the exact value, when the value is further from zero than its
// bound.
[[nodiscard]] inline bool SureSign(BoundedReal real, float& sign) {
  if (!(std::fabs(real.value) > 2 * real.error)) return false;
  sign = real.value > 0 ? 1.0f : -1.0f;
  return true;
}

}  // namespace ebsim
