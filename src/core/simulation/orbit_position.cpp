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
  return {e,
          Extended(Extended(1 - e * e) * a),
          Extended(std::sin(i)),
          Extended(std::cos(i)),
          Extended(std::sin(o)),
          Extended(std::cos(o))};
}

Position PositionAt(const SystemParams& p, const OrbitConstants& k, float nu) {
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

}  // namespace ebsim
