#pragma once

#include <cmath>
#include <limits>

namespace ebsim {

// Every real value is stored in single precision, while the formulas that
// produce it run in extended precision. StoreReal is the one rounding on
// store: round to nearest, as the hardware does, but with the overflow made
// explicit, so that a result beyond the single-precision range becomes an
// infinity by rule rather than by an out-of-range conversion.
[[nodiscard]] inline float StoreReal(long double value) {
  constexpr long double kLargest = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two: from here on
  // round-to-nearest gives infinity.
  constexpr long double kOverflow = kLargest + 0x1p103L;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  const long double magnitude = std::fabs(value);
  if (magnitude <= kLargest) return static_cast<float>(value);
  const float bound = magnitude < kOverflow ? std::numeric_limits<float>::max()
                                            : std::numeric_limits<float>::infinity();
  return std::signbit(value) ? -bound : bound;
}

// n / d, with a zero divisor giving what IEEE division gives (an infinity of
// the quotient's sign, NaN for 0 / 0) without dividing by zero.
[[nodiscard]] inline long double Quotient(long double n, long double d) {
  if (d != 0) return n / d;
  if (n == 0 || std::isnan(n)) return std::numeric_limits<long double>::quiet_NaN();
  const long double infinity = std::numeric_limits<long double>::infinity();
  return std::signbit(n) != std::signbit(d) ? -infinity : infinity;
}

// Decimal constants of the formulas enter at double precision, not as the
// nearest extended value.
[[nodiscard]] constexpr long double DecimalConstant(double value) {
  return static_cast<long double>(value);
}

}  // namespace ebsim
