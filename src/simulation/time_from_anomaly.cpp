#include "simulation/time_from_anomaly.h"

#include <cmath>
#include <limits>

#include "simulation/stored_real.h"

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
  const long double ee = e;
  const long double squareMinusOne = ee * ee - 1;  // < 0 for 0 <= e < 1
  const long double oneMinusSquare = 1 - ee * ee;  // > 0
  const long double root = std::sqrt(oneMinusSquare);

  const float A = StoreReal(ee * sinNu / ((1 + ee * cosNu) * squareMinusOne));
  const float B = StoreReal(std::tan(static_cast<long double>(nu) / 2) * root / (ee + 1));
  const float C =
      StoreReal((1 / squareMinusOne) * (2 / root) * std::atan(static_cast<long double>(B)));
  const float result = StoreReal((static_cast<long double>(t) * (static_cast<long double>(A) - C) /
                                  (static_cast<long double>(pi) * 2)) *
                                 (oneMinusSquare * root));  // (1 - e^2)^1.5
  if (pi < nu) return StoreReal(static_cast<long double>(t) + result);
  return result;
}

}  // namespace ebsim
