#pragma once

#include <cmath>
#include <limits>

#include "core/numbers/checked_convert.h"

namespace ebsim {

// StoreReal, the one rounding on store, is one of the checked conversions of
// core/numbers/checked_convert.h; these are the other helpers of the formulas.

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
