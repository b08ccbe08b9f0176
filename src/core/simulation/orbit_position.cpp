#include "core/simulation/orbit_position.h"

#include <cmath>

#include "core/numbers/checked_convert.h"
#include "core/simulation/eclipse_areas.h"
#include "core/simulation/stored_real.h"
#include "core/simulation/time_from_anomaly.h"

namespace ebsim {

namespace {

using Real = long double;

[[nodiscard]] float FrontSign(Real value) {
  if (value > 0) return 1;
  if (value < 0) return -1;
  return 0;
}

}  // namespace

OrbitConstants MakeOrbitConstants(const SystemParams& p) {
  const Real e = p.e, a = p.a, i = p.i, o = p.o;
  OrbitConstants k{};
  k.e = e;
  k.semiLatus = Extended(Extended(1 - e * e) * a);
  k.sinI = Extended(std::sin(i));
  k.cosI = Extended(std::cos(i));
  k.sinO = Extended(std::sin(o));
  k.cosO = Extended(std::cos(o));
  k.semiLatusInDouble = FromExtended(k.semiLatus);
  k.sinIInDouble = FromExtended(k.sinI);
  k.cosIInDouble = FromExtended(k.cosI);
  k.sinOInDouble = FromExtended(k.sinO);
  k.cosOInDouble = FromExtended(k.cosO);
  return k;
}

Position PositionInExtendedPrecision(const SystemParams& p, const OrbitConstants& k, float nu) {
  // Every intermediate keeps a 64-bit significand (Extended), whatever the
  // width of long double.
  const Real sinNu = Extended(std::sin(static_cast<Real>(nu)));
  const Real cosNu = Extended(std::cos(static_cast<Real>(nu)));
  // nu + w, the angle from the ascending node; with w = 0 it is nu itself.
  const Real along = Extended(static_cast<Real>(nu) + p.w);
  const bool fromPeriastron = along == static_cast<Real>(nu);
  const Real sinAlong = fromPeriastron ? sinNu : Extended(std::sin(along));
  const Real cosAlong = fromPeriastron ? cosNu : Extended(std::cos(along));

  Position pos{};
  pos.tau = TimeFromAnomaly(nu, sinNu, cosNu, p.e, p.t, p.pi);
  // Seen edge-on, 1 - sin^2(along) sin^2(i) near conjunction is a difference of
  // nearly equal values: its result is the rounding of its terms.
  const Real projected = Extended(Extended(Extended(sinAlong * sinAlong) * k.sinI) * k.sinI);
  const float N = StoreReal(Extended(k.semiLatus * Extended(std::sqrt(Extended(1 - projected)))));
  const Real denominator = Extended(Extended(cosNu * k.e) + 1);  // cancels near apastron
  const float D = StoreReal(denominator);
  pos.d = StoreReal(Extended(Quotient(N, D)));
  const float r = StoreReal(Extended(Quotient(k.semiLatus, denominator)));
  pos.sky.x = StoreReal(Extended(
      Extended(Extended(k.cosO * cosAlong) - Extended(Extended(k.sinO * sinAlong) * k.cosI)) * r));
  pos.sky.y = StoreReal(Extended(
      Extended(Extended(k.sinO * cosAlong) + Extended(Extended(k.cosO * sinAlong) * k.cosI)) * r));
  pos.frontSign = FrontSign(k.sinI * sinAlong);
  pos.light = SystemLight(p, pos.d, pos.frontSign);
  return pos;
}

namespace {

// The formulas of PositionInExtendedPrecision taken in double: true, with
// `pos` set, where every float they store is sure to be the one the extended
// formulas store (see BoundedReal).
[[nodiscard]] bool SurePosition(const SystemParams& p, const OrbitConstants& k, float nu,
                                Position& pos) {
  const BoundedReal sinNu = Sine(Exactly(nu)), cosNu = Cosine(Exactly(nu));
  // nu + w where double holds it exactly (then so does extended precision);
  // the angle from the ascending node is nu itself exactly when w is zero.
  const BoundedReal along = Exactly(nu) + Exactly(p.w);
  if (along.error != 0) return false;
  const bool fromPeriastron = p.w == 0;
  const BoundedReal sinAlong = fromPeriastron ? sinNu : Sine(along);
  const BoundedReal cosAlong = fromPeriastron ? cosNu : Cosine(along);

  if (!SureTimeFromAnomaly(nu, sinNu, cosNu, p.e, p.t, p.pi, pos.tau)) return false;
  const BoundedReal projected = ((sinAlong * sinAlong) * k.sinIInDouble) * k.sinIInDouble;
  float N = 0, D = 0, r = 0;
  if (!SureFloat(k.semiLatusInDouble * SquareRoot(Exactly(1) - projected), N)) return false;
  const BoundedReal denominator = (cosNu * Exactly(p.e)) + Exactly(1);
  if (!SureFloat(denominator, D)) return false;
  if (!SureFloat(Exactly(N) / Exactly(D), pos.d)) return false;
  if (!SureFloat(k.semiLatusInDouble / denominator, r)) return false;
  if (!SureFloat(((k.cosOInDouble * cosAlong) - ((k.sinOInDouble * sinAlong) * k.cosIInDouble)) *
                     Exactly(r),
                 pos.sky.x) ||
      !SureFloat(((k.sinOInDouble * cosAlong) + ((k.cosOInDouble * sinAlong) * k.cosIInDouble)) *
                     Exactly(r),
                 pos.sky.y)) {
    return false;
  }
  // The sign of sin(i) sin(nu + w); sin(i) is zero in both precisions or in
  // neither.
  if (k.sinIInDouble.value == 0) {
    pos.frontSign = 0;
  } else {
    float sign = 0;
    if (!SureSign(sinAlong, sign)) return false;
    pos.frontSign = k.sinIInDouble.value > 0 ? sign : -sign;
  }
  pos.light = SystemLight(p, pos.d, pos.frontSign);
  return true;
}

}  // namespace

Position PositionAt(const SystemParams& p, const OrbitConstants& k, float nu) {
  Position pos{};
  if (SurePosition(p, k, nu, pos)) return pos;
  return PositionInExtendedPrecision(p, k, nu);
}

}  // namespace ebsim
