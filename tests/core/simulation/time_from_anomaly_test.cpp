#include "core/simulation/time_from_anomaly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/simulation/system_params.h"
#include "float_ulps.h"

namespace ebsim {
namespace {

using testing::UlpDistance;

constexpr float kPi = kProgramPi;
constexpr float kTwoPi = 6.2831850f;  // anomalyEnd

// Kepler's equation directly, in extended precision: E from the half-angle
// tangent, then t (E - e sin E) / (2 pi), one period added past pi.
long double ClosedFormTime(float nu, float e, float t) {
  const long double ee = e;
  const long double E = 2 * std::atan(std::sqrt((1 - ee) / (1 + ee)) * std::tan(nu / 2.0L));
  long double time = t * (E - ee * std::sin(E)) / (2.0L * kPi);
  if (kPi < nu) time += t;
  return time;
}

TEST(TimeFromAnomaly, GivesTheQuotedTimes) {
  struct Case {
    float nu, e, t, expected;
  };
  const Case cases[] = {
      {1.5707963f, 0, 25, 6.25f},
      {1.5707963f, 0.5f, 25, 2.4437642f},
      {4.712389f, 0.5f, 25, 22.556236f},
      {kPi, 0.5f, 25, 12.5f},
      {kPi, 0, 25, 12.5f},
      {kTwoPi, 0.5f, 25, 25.0f},
      {2, 0.9f, 25, 0.4615236f},
      {4, 0.9f, 25, 24.171438f},
  };
  for (const Case& c : cases) {
    const float time = TimeFromAnomaly(c.nu, c.e, c.t, kPi);
    EXPECT_LE(UlpDistance(time, c.expected), 4)
        << "nu " << c.nu << " e " << c.e << ": " << time << " expected " << c.expected;
  }
}

TEST(TimeFromAnomaly, IsZeroAtPeriastronAndForZeroPeriod) {
  for (const float e : {0.0f, 0.001f, 0.5f, 0.9f, 0.999f}) {
    EXPECT_EQ(TimeFromAnomaly(0, e, 25, kPi), 0.0f) << e;
    for (const float nu : {0.0f, 1.0f, kPi, 4.0f, kTwoPi}) {
      EXPECT_EQ(TimeFromAnomaly(nu, e, 0, kPi), 0.0f) << "e " << e << " nu " << nu;
    }
  }
}

TEST(TimeFromAnomaly, GrowsInProportionToTheAnomalyOnACircle) {
  for (float nu = 0; nu <= kTwoPi; nu += 0.1f) {
    const long double proportional = 25.0L * nu / (2.0L * kPi);
    EXPECT_NEAR(TimeFromAnomaly(nu, 0, 25, kPi), static_cast<double>(proportional), 2e-5) << nu;
  }
}

TEST(TimeFromAnomaly, AgreesWithKeplersEquationOverTheWholeRange) {
  for (const float e : {0.0f, 0.001f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.99f, 0.999f}) {
    for (float nu = 0; nu <= kTwoPi; nu += 0.01f) {
      const float time = TimeFromAnomaly(nu, e, 25, kPi);
      EXPECT_NEAR(time, static_cast<double>(ClosedFormTime(nu, e, 25)), 1e-4)
          << "e " << e << " nu " << nu;
    }
  }
}

TEST(TimeFromAnomaly, RisesSteadilyThroughOneSweep) {
  for (const float e : {0.0f, 0.5f, 0.9f, 0.999f}) {
    float previous = -1;
    for (float nu = 0; nu <= kTwoPi; nu += 0.02f) {
      const float time = TimeFromAnomaly(nu, e, 25, kPi);
      EXPECT_GE(time, previous) << "e " << e << " nu " << nu;
      EXPECT_LE(time, 25.0f) << "e " << e << " nu " << nu;
      previous = time;
    }
  }
}

TEST(TimeFromAnomaly, StaysFiniteForEccentricitiesNextToOne) {
  const float justBelowOne = std::nextafter(1.0f, 0.0f);
  for (const float e : {0.9999f, 0.999999f, justBelowOne}) {
    for (const float nu : {0.0f, 0.5f, 2.0f, 3.0f, kPi, 3.2f, 4.0f, 6.0f, kTwoPi}) {
      const float time = TimeFromAnomaly(nu, e, 25, kPi);
      EXPECT_TRUE(std::isfinite(time)) << "e " << e << " nu " << nu;
      EXPECT_GE(time, -1e-3f) << "e " << e << " nu " << nu;
      EXPECT_LE(time, 25.001f) << "e " << e << " nu " << nu;
    }
  }
  // Nearly all of the period is spent near apastron.
  EXPECT_LT(TimeFromAnomaly(3.0f, justBelowOne, 25, kPi), 0.01f);
  EXPECT_NEAR(TimeFromAnomaly(kPi, justBelowOne, 25, kPi), 12.5f, 0.01f);
}

TEST(TimeFromAnomaly, GivesNaNOutsideTheClosedOrbits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float e : {1.0f, 1.5f, -0.1f, -1.0f, nan, inf, -inf}) {
    EXPECT_TRUE(std::isnan(TimeFromAnomaly(1, e, 25, kPi))) << e;
  }
  EXPECT_TRUE(std::isnan(TimeFromAnomaly(1, 0.5f, 25, 0)));
}

TEST(TimeFromAnomaly, CarriesHugeValuesWithoutTrapping) {
  const float inf = std::numeric_limits<float>::infinity();
  // A huge period only scales the time: the added period never overflows,
  // since the time before it lies between -t/2 and 0.
  EXPECT_LE(UlpDistance(TimeFromAnomaly(kPi, 0, 1e38f, kPi), 5e37f), 4);
  const float largest = std::numeric_limits<float>::max();
  EXPECT_NEAR(TimeFromAnomaly(4, 0.5f, largest, kPi) / largest,
              static_cast<double>(ClosedFormTime(4, 0.5f, 1)), 1e-6);
  // A negative period runs the time backwards.
  EXPECT_LE(UlpDistance(TimeFromAnomaly(1.5707963f, 0, -25, kPi), -6.25f), 4);
  // A huge anomaly is still an angle: finite time.
  EXPECT_TRUE(std::isfinite(TimeFromAnomaly(1e30f, 0.5f, 25, kPi)));
  // Infinite inputs give NaN, never a trap.
  EXPECT_TRUE(std::isnan(TimeFromAnomaly(inf, 0.5f, 25, kPi)));
  EXPECT_TRUE(std::isnan(TimeFromAnomaly(0, 0.5f, inf, kPi)));
}

}  // namespace
}  // namespace ebsim
