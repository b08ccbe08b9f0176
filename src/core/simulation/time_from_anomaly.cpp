#include "core/simulation/time_from_anomaly.h"

#include <cmath>
#include <limits>

#include "core/simulation/stored_real.h"

namespace ebsim {

// A, B and C are stored in single precision between the steps; each step
// computes in extended precision. With E = 2 atan(B), the eccentric anomaly,
// (1 - e^2)^1.5 A = -e sin E and (1 - e^2)^1.5 C = -E, so the result is
// t (E - e sin E) / (2 pi).
float TimeFromAnomaly(float nu, float e, float t, float pi) {
  const long double angle = nu;
  return TimeFromAnomaly(nu, std::sin(angle), std::cos(angle), e, t, pi);
}

float TimeFromAnomaly(float nu, long double sinNu, long double cosNu, float e, float t, float pi) {
  if (!(e >= 0 && e < 1) || !(pi > 0)) return std::numeric_limits<float>::quiet_NaN();
  // Every step keeps the 64-bit significand of the intermediates (Extended),
  // whatever the width of long double: 1 + e cos nu cancels near apastron
  // for e near 1.
  const long double ee = e;
  const long double squareMinusOne = Extended(ee * ee - 1);  // < 0 for 0 <= e < 1
  const long double oneMinusSquare = Extended(1 - ee * ee);  // > 0
  const long double root = Extended(std::sqrt(oneMinusSquare));
  const long double s = Extended(sinNu), c = Extended(cosNu);

  const float A = StoreReal(
      Extended(Extended(ee * s) / Extended(Extended(1 + Extended(ee * c)) * squareMinusOne)));
  const long double tangent = Extended(std::tan(static_cast<long double>(nu) / 2));
  const float B = StoreReal(Extended(Extended(tangent * root) / Extended(ee + 1)));
  const long double atanB = Extended(std::atan(static_cast<long double>(B)));
  const float C =
      StoreReal(Extended(Extended(Extended(1 / squareMinusOne) * Extended(2 / root)) * atanB));
  const long double difference = Extended(static_cast<long double>(A) - C);
  const long double share = Extended(Extended(static_cast<long double>(t) * difference) /
                                     Extended(static_cast<long double>(pi) * 2));
  const float result =
      StoreReal(Extended(share * Extended(oneMinusSquare * root)));  // (1 - e^2)^1.5
  if (pi < nu) return StoreReal(Extended(static_cast<long double>(t) + result));
  return result;
}

}  // namespace ebsim
