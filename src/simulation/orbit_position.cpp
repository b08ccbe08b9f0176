#include "simulation/orbit_position.h"

#include <cmath>

#include "platform/checked_convert.h"
#include "simulation/eclipse_areas.h"
#include "simulation/stored_real.h"
#include "simulation/time_from_anomaly.h"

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
  return {e, (1 - e * e) * a, std::sin(i), std::cos(i), std::sin(o), std::cos(o)};
}

Position PositionAt(const SystemParams& p, const OrbitConstants& k, float nu) {
  const Real sinNu = std::sin(static_cast<Real>(nu)), cosNu = std::cos(static_cast<Real>(nu));
  // nu + w, the angle from the ascending node; with w = 0 it is nu itself.
  const Real along = static_cast<Real>(nu) + p.w;
  const bool fromPeriastron = along == static_cast<Real>(nu);
  const Real sinAlong = fromPeriastron ? sinNu : std::sin(along);
  const Real cosAlong = fromPeriastron ? cosNu : std::cos(along);

  Position pos{};
  pos.tau = TimeFromAnomaly(nu, sinNu, cosNu, p.e, p.t, p.pi);
  const float N = StoreReal(k.semiLatus * std::sqrt(1 - sinAlong * sinAlong * k.sinI * k.sinI));
  const float D = StoreReal(cosNu * k.e + 1);
  pos.d = StoreReal(Quotient(N, D));
  const float r = StoreReal(Quotient(k.semiLatus, cosNu * k.e + 1));
  pos.sky.x = StoreReal((k.cosO * cosAlong - k.sinO * sinAlong * k.cosI) * r);
  pos.sky.y = StoreReal((k.sinO * cosAlong + k.cosO * sinAlong * k.cosI) * r);
  pos.frontSign = FrontSign(k.sinI * sinAlong);
  pos.light = SystemLight(p, pos.d, pos.frontSign);
  return pos;
}

}  // namespace ebsim
