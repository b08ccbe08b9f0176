#include "core/simulation/time_from_anomaly.h"

#include <cmath>
#include <cstring>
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

namespace {

// The terms that hang on e alone, the same at every step of a run: the last
// eccentricity's are kept.
struct EccentricityTerms {
  float e = 0;
  bool valid = false;
  long double squareMinusOne = 0, oneMinusSquare = 0, root = 0;
  long double onePlusE = 0;   // 1 + e
  long double atanScale = 0;  // (1 / (e^2 - 1)) (2 / root)
  long double rootCubed = 0;  // (1 - e^2)^1.5
};

[[nodiscard]] const EccentricityTerms& TermsOf(float e) {
  thread_local EccentricityTerms terms;
  if (terms.valid && std::memcmp(&terms.e, &e, sizeof e) == 0) return terms;
  // Every step keeps the 64-bit significand of the intermediates (Extended),
  // whatever the width of long double: 1 + e cos nu cancels near apastron
  // for e near 1.
  const long double ee = e;
  terms.e = e;
  terms.valid = true;
  terms.squareMinusOne = Extended(ee * ee - 1);  // < 0 for 0 <= e < 1
  terms.oneMinusSquare = Extended(1 - ee * ee);  // > 0
  terms.root = Extended(std::sqrt(terms.oneMinusSquare));
  terms.onePlusE = Extended(ee + 1);
  terms.atanScale = Extended(Extended(1 / terms.squareMinusOne) * Extended(2 / terms.root));
  terms.rootCubed = Extended(terms.oneMinusSquare * terms.root);
  return terms;
}

// The float nearest v when it is sure to be the float nearest the value v
// stands for, which lies within `error` of v: no midpoint between two floats
// is that near. False for zero (its sign is not sure), the ends of the range
// and values that are no number.
[[nodiscard]] bool SureFloat(double v, double error, float& stored) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (!(std::fabs(v) < kLargest)) return false;
  const auto nearest = static_cast<float>(v);
  if (nearest == 0) return false;
  const float above = std::nextafter(nearest, std::numeric_limits<float>::infinity());
  const float below = std::nextafter(nearest, -std::numeric_limits<float>::infinity());
  if (!std::isfinite(above) || !std::isfinite(below)) return false;
  // Exact in double: the sum of two neighbouring floats, halved.
  const double midAbove = (static_cast<double>(nearest) + above) / 2;
  const double midBelow = (static_cast<double>(nearest) + below) / 2;
  if (!(v + error < midAbove && v - error > midBelow)) return false;
  stored = nearest;
  return true;
}

// The relative distance from a midpoint between floats that the double
// values below must keep to stand for the extended ones. A few roundings of
// double (2^-53 each), the library's tan and atan in double (an ulp or so)
// and in extended precision (far less than 2^-40 for the angles of a sweep)
// stay many times below it.
constexpr double kSureDistance = 0x1p-32;

// Where the half angle's tangent and its arc tangent are taken in double:
// far from every multiple of pi that the libraries reduce by.
constexpr float kSureAngle = 8;

}  // namespace

float TimeFromAnomaly(float nu, long double sinNu, long double cosNu, float e, float t, float pi) {
  if (!(e >= 0 && e < 1) || !(pi > 0)) return std::numeric_limits<float>::quiet_NaN();
  const EccentricityTerms& k = TermsOf(e);
  const long double ee = e;
  const long double s = Extended(sinNu), c = Extended(cosNu);

  const float A = StoreReal(
      Extended(Extended(ee * s) / Extended(Extended(1 + Extended(ee * c)) * k.squareMinusOne)));
  // B and C are stored in single precision: where the double values are sure
  // to round to the same floats, the extended ones need not be computed.
  const bool sureAngle = std::fabs(nu) <= kSureAngle;
  float B = 0;
  const double quickB = std::tan(static_cast<double>(nu) / 2) * static_cast<double>(k.root) /
                        static_cast<double>(k.onePlusE);
  if (!sureAngle || !SureFloat(quickB, std::fabs(quickB) * kSureDistance, B)) {
    const long double tangent = Extended(std::tan(static_cast<long double>(nu) / 2));
    B = StoreReal(Extended(Extended(tangent * k.root) / k.onePlusE));
  }
  float C = 0;
  const double quickC = static_cast<double>(k.atanScale) * std::atan(static_cast<double>(B));
  if (!sureAngle || !SureFloat(quickC, std::fabs(quickC) * kSureDistance, C)) {
    const long double atanB = Extended(std::atan(static_cast<long double>(B)));
    C = StoreReal(Extended(k.atanScale * atanB));
  }
  const long double difference = Extended(static_cast<long double>(A) - C);
  const long double share = Extended(Extended(static_cast<long double>(t) * difference) /
                                     Extended(static_cast<long double>(pi) * 2));
  const float result = StoreReal(Extended(share * k.rootCubed));  // (1 - e^2)^1.5
  if (pi < nu) return StoreReal(Extended(static_cast<long double>(t) + result));
  return result;
}

}  // namespace ebsim
