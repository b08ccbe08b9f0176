#include "core/simulation/time_from_anomaly.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/simulation/bounded_real.h"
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
  // The same as the nearest doubles, for the formulas taken in double.
  BoundedReal squareMinusOneInDouble, rootCubedInDouble;
  double rootInDouble = 0, onePlusEInDouble = 0, atanScaleInDouble = 0;
};

// The bits of `value`: the terms are kept for one e, -0 and each NaN apart.
[[nodiscard]] std::uint32_t BitsOf(float value) {
  static_assert(sizeof(std::uint32_t) == sizeof(float), "a float has 32 bits");
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

[[nodiscard]] const EccentricityTerms& TermsOf(float e) {
  thread_local EccentricityTerms terms;
  if (terms.valid && BitsOf(terms.e) == BitsOf(e)) return terms;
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
  terms.squareMinusOneInDouble = FromExtended(terms.squareMinusOne);
  terms.rootCubedInDouble = FromExtended(terms.rootCubed);
  terms.rootInDouble = static_cast<double>(terms.root);
  terms.onePlusEInDouble = static_cast<double>(terms.onePlusE);
  terms.atanScaleInDouble = static_cast<double>(terms.atanScale);
  return terms;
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

// B = tan(nu / 2) root / (1 + e) and C = scale atan(B), stored in single
// precision: where the double values are sure to round to the same floats,
// the extended ones need not be computed.
void HalfAngleTerms(float nu, const EccentricityTerms& k, float& B, float& C) {
  const bool sureAngle = std::fabs(nu) <= kSureAngle;
  const double quickB = std::tan(static_cast<double>(nu) / 2) * k.rootInDouble / k.onePlusEInDouble;
  if (!sureAngle || !SureFloat(quickB, std::fabs(quickB) * kSureDistance, B)) {
    const long double tangent = Extended(std::tan(static_cast<long double>(nu) / 2));
    B = StoreReal(Extended(Extended(tangent * k.root) / k.onePlusE));
  }
  const double quickC = k.atanScaleInDouble * std::atan(static_cast<double>(B));
  if (!sureAngle || !SureFloat(quickC, std::fabs(quickC) * kSureDistance, C)) {
    const long double atanB = Extended(std::atan(static_cast<long double>(B)));
    C = StoreReal(Extended(k.atanScale * atanB));
  }
}

}  // namespace

float TimeFromAnomaly(float nu, long double sinNu, long double cosNu, float e, float t, float pi) {
  if (!(e >= 0 && e < 1) || !(pi > 0)) return std::numeric_limits<float>::quiet_NaN();
  const EccentricityTerms& k = TermsOf(e);
  const long double ee = e;
  const long double s = Extended(sinNu), c = Extended(cosNu);

  const float A = StoreReal(
      Extended(Extended(ee * s) / Extended(Extended(1 + Extended(ee * c)) * k.squareMinusOne)));
  float B = 0, C = 0;
  HalfAngleTerms(nu, k, B, C);
  const long double difference = Extended(static_cast<long double>(A) - C);
  const long double share = Extended(Extended(static_cast<long double>(t) * difference) /
                                     Extended(static_cast<long double>(pi) * 2));
  const float result = StoreReal(Extended(share * k.rootCubed));  // (1 - e^2)^1.5
  if (pi < nu) return StoreReal(Extended(static_cast<long double>(t) + result));
  return result;
}

bool SureTimeFromAnomaly(float nu, BoundedReal sinNu, BoundedReal cosNu, float e, float t, float pi,
                         float& tau) {
  if (!(e >= 0 && e < 1) || !(pi > 0)) return false;
  const EccentricityTerms& k = TermsOf(e);
  const BoundedReal ee = Exactly(e);
  // On a circle A is a zero whose sign never shows: C is not zero wherever
  // the result is sure, and A - C is -C exactly.
  float A = 0;
  if (e != 0 &&
      !SureFloat((ee * sinNu) / ((Exactly(1) + ee * cosNu) * k.squareMinusOneInDouble), A)) {
    return false;
  }
  float B = 0, C = 0;
  HalfAngleTerms(nu, k, B, C);
  const BoundedReal difference = Exactly(A) - Exactly(C);
  // pi * 2 is exact in either precision.
  const BoundedReal share = (Exactly(t) * difference) / Exactly(static_cast<double>(pi) * 2);
  float result = 0;
  if (!SureFloat(share * k.rootCubedInDouble, result)) return false;
  if (pi < nu) return SureFloat(Exactly(t) + Exactly(result), tau);
  tau = result;
  return true;
}

}  // namespace ebsim
