#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace ebsim {

// Formulas carry their intermediates with at least a 64-bit significand (x87
// extended on x86-64, IEEE quad on aarch64 and in WebAssembly). A platform
// whose long double is narrower would draw other pictures, so it cannot build.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "ebsim needs a long double with a significand of at least 64 bits "
              "(x87 extended or IEEE quad); this platform's is narrower");

// 2^n as a long double, exactly, for 0 <= n < 128.
constexpr long double kPowerOfTwo(int n) {
  long double result = 1.0L;
  for (int k = 0; k < n; ++k) result *= 2.0L;
  return result;
}

// An integer rounded from a real, or none (valid false).
struct RoundedInteger {
  long long value = 0;
  bool valid = false;
};

// RoundHalfEvenPlain for values of 2^52 or more in magnitude, below 2^63.
// Out of line: the overflow check of its conversion from long double keeps
// the value in memory, which in the sanitizer builds would cost every call of
// the common case a guarded stack frame.
[[nodiscard]] __attribute__((noinline)) inline RoundedInteger RoundLargeHalfEven(
    long double value, long long lowest, long long highest) {
  // Truncation and the exact fraction it leaves; far cheaper than switching the
  // rounding mode, and independent of it. With a 64-bit significand values of
  // 2^62 or more have no fraction; a wider one (quad) may carry a fraction up
  // to 2^63, so the step away from zero is checked against the type's ends.
  long long whole = static_cast<long long>(value);
  const long double fraction = value - static_cast<long double>(whole);
  const bool odd = whole % 2 != 0;
  constexpr long long kMost = std::numeric_limits<long long>::max();
  constexpr long long kLeast = std::numeric_limits<long long>::min();
  if (fraction > 0.5L || (fraction == 0.5L && odd)) {
    if (whole == kMost) return {};
    ++whole;
  } else if (fraction < -0.5L || (fraction == -0.5L && odd)) {
    if (whole == kLeast) return {};
    --whole;
  }
  if (whole < lowest || whole > highest) return {};
  return {whole, true};
}

// RoundHalfEven as plain data, for the callers that round for every pixel:
// building a std::optional costs them more than the rounding in the
// sanitizer builds.
[[nodiscard]] inline RoundedInteger RoundHalfEvenPlain(long double value, long long lowest,
                                                       long long highest) {
  // Only values strictly inside +-2^63 truncate to a long long without
  // overflow; NaN fails the comparison too.
  constexpr long double kTwoTo63 = 0x1p63L;
  if (!(value > -kTwoTo63 && value < kTwoTo63)) return {};
  // Below 2^52 in magnitude, adding and taking away 1.5 * 2^(p-1), where p is
  // the significand width of long double, leaves the nearest integer, a half
  // going to the even one, under the default rounding mode (the only one the
  // program runs in): the sum has no bits below the units. p is 64 for x87
  // extended and 113 for IEEE quad; the shift is taken from the format, never
  // assumed. The integer then passes through double exactly, which converts
  // without the costly switch of the x87 rounding mode that a direct
  // truncation needs.
  constexpr long double kTwoTo52 = 0x1p52L;
  if (value > -kTwoTo52 && value < kTwoTo52) {
    constexpr long double kShift = 1.5L * kPowerOfTwo(std::numeric_limits<long double>::digits - 1);
    const long double integral = (value + kShift) - kShift;
    const auto nearest = static_cast<long long>(static_cast<double>(integral));
    if (nearest < lowest || nearest > highest) return {};
    return {nearest, true};
  }
  return RoundLargeHalfEven(value, lowest, highest);
}

// The one way from a real to an integer. Rounds to the nearest integer, a half
// to the even neighbour. NaN, infinities and values whose rounded result does
// not fit in [lowest, highest] give nullopt, so no conversion downstream can
// meet undefined behaviour.
[[nodiscard]] inline std::optional<long long> RoundHalfEven(long double value,
                                                            long long lowest = -(1LL << 62),
                                                            long long highest = (1LL << 62)) {
  const RoundedInteger rounded = RoundHalfEvenPlain(value, lowest, highest);
  if (!rounded.valid) return std::nullopt;
  return rounded.value;
}

// The value rounded to a 64-bit significand, nearest, half to even: what an
// intermediate of the formulas holds on x87 extended, where this is the
// identity. On a wider long double (IEEE quad) the few formulas whose result
// hangs on the last bits of an intermediate (a difference of nearly equal
// values) round through it, so that they store what x87 extended stores.
[[nodiscard]] inline long double Extended(long double value) {
  constexpr int kCarriedBits = 64;
  constexpr int kDigits = std::numeric_limits<long double>::digits;
  if constexpr (kDigits == kCarriedBits) {
    return value;
  } else if constexpr (kDigits == 113 && sizeof(long double) == 16 &&
                       std::numeric_limits<long double>::is_iec559 &&
                       __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    // IEEE quad: the 49 significand bits below the 64 kept are all in the low
    // word. Drop them, nearest, half to even; a carry runs on into the high
    // word (and from the largest value to infinity, as rounding does).
    std::uint64_t words[2];
    std::memcpy(words, &value, sizeof words);
    constexpr std::uint64_t kExponentMask = 0x7fff;
    if (((words[1] >> 48) & kExponentMask) == kExponentMask) return value;  // inf, NaN
    constexpr std::uint64_t kUnit = std::uint64_t{1} << (kDigits - kCarriedBits);
    constexpr std::uint64_t kHalf = kUnit >> 1;
    const std::uint64_t dropped = words[0] & (kUnit - 1);
    words[0] -= dropped;
    if (dropped > kHalf || (dropped == kHalf && (words[0] & kUnit) != 0)) {
      words[0] += kUnit;
      if (words[0] == 0) ++words[1];
    }
    long double rounded = 0;
    std::memcpy(&rounded, words, sizeof rounded);
    return rounded;
  } else {
    if (!std::isfinite(value) || value == 0) return value;
    int exponent = 0;
    // |fraction| in [0.5, 1): scaled by 2^64 it lies in [2^63, 2^64), where
    // adding and taking away 1.5 * 2^(p-1) leaves the nearest integer.
    const long double fraction = std::frexp(value, &exponent);
    constexpr long double kShift = 1.5L * kPowerOfTwo(kDigits - 1);
    const long double scaled = fraction * kPowerOfTwo(kCarriedBits);
    const long double integral = (scaled + kShift) - kShift;
    return std::ldexp(integral, exponent - kCarriedBits);
  }
}

// Every real value is stored in single precision, while the formulas that
// produce it run in extended precision. StoreReal is the one rounding on
// store: round to nearest, as the hardware does, but with the overflow made
// explicit, so that a result beyond the single-precision range becomes an
// infinity by rule rather than by an out-of-range conversion. NaN stays NaN.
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

// A real given where a 16-bit integer is stored (colours, click positions):
// nearest, half to even; saturates at the 16-bit range; NaN gives 0.
[[nodiscard]] inline std::int16_t ToInt16(long double value) {
  if (std::isnan(value)) return 0;
  if (value >= 32767) return std::numeric_limits<std::int16_t>::max();
  if (value <= -32768) return std::numeric_limits<std::int16_t>::min();
  // Strictly inside the 16-bit range now, so the rounding always succeeds.
  return static_cast<std::int16_t>(RoundHalfEven(value).value_or(0));
}

}  // namespace ebsim
