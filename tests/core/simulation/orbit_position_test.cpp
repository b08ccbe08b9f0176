#include "core/simulation/orbit_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/simulation/system_params.h"
#include "float_ulps.h"

namespace ebsim {
namespace {

using testing::Bits;

// The same quantities the long way round, in double precision: the position
// in the orbit's plane turned by the inclination about the line of nodes and
// then by the node's angle on the sky, and the time from the eccentric anomaly
// through Kepler's equation.
struct Expected {
  double tau, x, y, z;
};

[[nodiscard]] Expected Reference(const SystemParams& p, double nu) {
  const double e = p.e, a = p.a, pi = p.pi;
  const double r = a * (1 - e * e) / (1 + e * std::cos(nu));
  const double u = nu + p.w;  // from the ascending node along the orbit
  // In the plane of the orbit, the line of nodes along x.
  const double px = r * std::cos(u), py = r * std::sin(u);
  // Tilted by i about the line of nodes.
  const double tx = px, ty = py * std::cos(p.i), tz = py * std::sin(p.i);
  // Turned by o on the sky.
  const double x = tx * std::cos(p.o) - ty * std::sin(p.o);
  const double y = tx * std::sin(p.o) + ty * std::cos(p.o);

  double anomaly = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(nu / 2));
  if (anomaly < 0) anomaly += 2 * pi;
  const double mean = anomaly - e * std::sin(anomaly);
  return {mean / (2 * pi) * p.t, x, y, tz};
}

// The defaults with the orbit's elements (angles in degrees), its size and
// its period.
[[nodiscard]] SystemParams OrbitParams(float e, float iDeg, float wDeg, float oDeg, float a,
                                       float t) {
  SystemParams p;
  SetDefaults(p);
  p.e = e;
  p.iDeg = iDeg;
  p.wDeg = wDeg;
  p.oDeg = oDeg;
  p.a = a;
  p.t = t;
  ApplyAngleRule(p);
  return p;
}

struct Case {
  const char* name;
  float e, iDeg, wDeg, oDeg;
  float nu;
};

constexpr Case kCases[] = {
    {"circle face-on at periastron", 0, 0, 0, 0, 0},
    {"circle face-on a quarter on", 0, 0, 0, 0, 1.5707964f},
    {"circle edge-on, star 2 in front", 0, 90, 0, 0, 1.5707964f},
    {"circle edge-on, star 2 behind", 0, 90, 0, 0, 4.712389f},
    {"eccentric at periastron", 0.5f, 60, 0, 0, 0},
    {"eccentric near apastron", 0.5f, 60, 0, 0, 3.1f},
    {"eccentric past apastron", 0.5f, 60, 0, 0, 3.3f},
    {"eccentric, every angle set", 0.3f, 75, 40, 120, 2},
    {"nearly parabolic", 0.95f, 85, 200, 30, 5.5f},
    {"tilted node only", 0.1f, 30, 0, 250, 0.7f},
};

TEST(PositionAt, AgreesWithTheRotatedOrbitAndKeplersEquation) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SystemParams p = OrbitParams(c.e, c.iDeg, c.wDeg, c.oDeg, 1, 25);
    const Position pos = PositionAt(p, MakeOrbitConstants(p), c.nu);
    const Expected want = Reference(p, c.nu);
    const double tolerance = 2e-5 * p.a;
    EXPECT_NEAR(pos.tau, want.tau, 2e-5 * p.t);
    EXPECT_NEAR(pos.sky.x, want.x, tolerance);
    EXPECT_NEAR(pos.sky.y, want.y, tolerance);
    EXPECT_NEAR(pos.d, std::hypot(want.x, want.y), tolerance);
    if (std::fabs(want.z) > tolerance) {
      EXPECT_EQ(pos.frontSign, want.z > 0 ? 1 : -1);
    }
  }
}

TEST(PositionAt, FaceOnOrbitHasNoStarInFrontAndFullLight) {
  SystemParams p;
  SetDefaults(p);
  ApplyAngleRule(p);  // every angle 0: seen face-on
  for (const float nu : {0.0f, 1.0f, 3.0f, 6.0f}) {
    const Position pos = PositionAt(p, MakeOrbitConstants(p), nu);
    EXPECT_EQ(pos.frontSign, 0) << nu;
    EXPECT_EQ(pos.light, p.l1 + p.l2) << nu;
  }
}

TEST(PositionAt, EdgeOnTransitAndEclipseDimTheLight) {
  SystemParams p;
  SetDefaults(p);
  p.iDeg = 90;
  ApplyAngleRule(p);
  const OrbitConstants k = MakeOrbitConstants(p);
  const float full = p.l1 + p.l2;
  // With w = 0 star 2 is nearest us at nu = pi/2 and farthest at 3 pi/2, both
  // times straight in line with star 1.
  const Position transit = PositionAt(p, k, 1.5707964f);
  const Position eclipse = PositionAt(p, k, 4.712389f);
  EXPECT_EQ(transit.frontSign, 1);
  EXPECT_EQ(eclipse.frontSign, -1);
  EXPECT_LT(transit.d, 1e-3f);
  EXPECT_LT(eclipse.d, 1e-3f);
  EXPECT_LT(transit.light, full);
  EXPECT_LT(eclipse.light, transit.light) << "star 2, the smaller, wholly hidden";
}

// Orbits whose formulas run near their cancellations (edge-on, e near 1, an
// angle from the node that a float sum cannot hold), at the ends of the
// float range, and plain ones.
struct Orbit {
  float e, iDeg, wDeg, oDeg, a, t;
};

constexpr Orbit kOrbits[] = {
    {0, 0, 0, 0, 1, 1},
    {0, 90, 0, 0, 1, 1},
    {0.5f, 60, 0, 0, 3, 2.5f},
    {0.3f, 75, 40, 120, 2, 10},
    {0.95f, 85, 200, 30, 1, 1},
    {0.1f, 30, 0, 250, 7, 0.5f},
    {0.999f, 89.9f, 90, 0, 1, 1},
    {0.2f, 90, 270, 180, 1, 1},
    {0.6f, 45, 1e-4f, 0, 1, 1},
    {0, 89.99f, 0, 90, 1e3f, 1e-3f},
    {0.9999f, 90, 180, 359, 1e-3f, 1e3f},
    {0.01f, 1, 359.9f, 1, 1, 1},
    {0.5f, 60, 30, 10, 3e38f, 1e30f},
    {0.2f, 80, 10, 10, 1e-30f, 1e-30f},
};

// Where the formulas are taken in double, the floats stored are the extended
// formulas' to the last bit, in every orbit, along a whole sweep, at random
// anomalies well beyond it and at the anomalies right around the quarter
// turns, where sines and cosines pass zero and one.
TEST(PositionAt, StoresWhatTheExtendedFormulasStore) {
  std::mt19937 random(20261226);
  std::uniform_real_distribution<float> anomaly(-20, 20);
  for (const Orbit& orbit : kOrbits) {
    const SystemParams p =
        OrbitParams(orbit.e, orbit.iDeg, orbit.wDeg, orbit.oDeg, orbit.a, orbit.t);
    const OrbitConstants k = MakeOrbitConstants(p);
    std::vector<float> anomalies;
    for (float nu = 0; nu <= p.anomalyEnd; nu += 1.0f / 300) anomalies.push_back(nu);
    for (int n = 0; n < 2000; ++n) anomalies.push_back(anomaly(random));
    for (int quarter = -8; quarter <= 8; ++quarter) {
      float nu = static_cast<float>(quarter) * p.pi / 2;
      for (int n = 0; n < 20; ++n) nu = std::nextafter(nu, -100.0f);
      for (int n = 0; n < 40; ++n, nu = std::nextafter(nu, 100.0f)) anomalies.push_back(nu);
    }
    for (const float nu : anomalies) {
      const Position quick = PositionAt(p, k, nu);
      const Position extended = PositionInExtendedPrecision(p, k, nu);
      const auto same = [&](float a, float b, const char* what) {
        EXPECT_EQ(Bits(a), Bits(b))
            << what << " e=" << orbit.e << " i=" << orbit.iDeg << " w=" << orbit.wDeg
            << " o=" << orbit.oDeg << " nu=" << nu << ": " << a << " vs " << b;
        return Bits(a) == Bits(b);
      };
      if (!(same(quick.tau, extended.tau, "tau") && same(quick.d, extended.d, "d") &&
            same(quick.sky.x, extended.sky.x, "x") && same(quick.sky.y, extended.sky.y, "y") &&
            same(quick.frontSign, extended.frontSign, "front") &&
            same(quick.light, extended.light, "light"))) {
        return;
      }
    }
  }
}

}  // namespace
}  // namespace ebsim
