#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ebsim::testing {

// The number of single-precision steps between two finite floats (0 and -0
// count as the same value); the largest count for NaN or infinities.
[[nodiscard]] inline std::int64_t UlpDistance(float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return std::numeric_limits<std::int64_t>::max();
  auto ordered = [](float value) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff)
                    : static_cast<std::int64_t>(bits);
  };
  const std::int64_t difference = ordered(a) - ordered(b);
  return difference < 0 ? -difference : difference;
}

// The bits of a float, to compare two floats to the last bit (NaNs and the
// sign of zero included).
[[nodiscard]] inline std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Values the formulas are checked against are computed independently in
// extended precision; this is the circle constant they use.
inline const long double kTruePi = std::acos(-1.0L);

}  // namespace ebsim::testing
