#include "core/simulation/eclipse_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "float_ulps.h"

namespace ebsim {
namespace {

using testing::Bits;
using testing::kTruePi;
using testing::UlpDistance;

// The lens common to two circles, straight from the geometry: two circular
// sectors less the kite formed by the centres and the chord's end points.
long double LensArea(long double r1, long double r2, long double d) {
  if (d >= r1 + r2) return 0;
  if (d <= std::fabs(r1 - r2)) return kTruePi * std::min(r1, r2) * std::min(r1, r2);
  const long double angle1 = std::acos((d * d + r1 * r1 - r2 * r2) / (2 * d * r1));
  const long double angle2 = std::acos((d * d + r2 * r2 - r1 * r1) / (2 * d * r2));
  const long double kite =
      0.5L * std::sqrt((-d + r1 + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2));
  return r1 * r1 * angle1 + r2 * r2 * angle2 - kite;
}

SystemParams Stars(float r1, float r2) {
  SystemParams params;
  SetDefaults(params);
  params.r1 = r1;
  params.r2 = r2;
  return params;
}

TEST(EclipseAreas, GivesTheQuotedAreas) {
  struct Case {
    float r1, r2, d, frontSign, visible1, visible2;
  };
  const float unused = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.1f, 0.01f, 0.05f, 1, 0.031101767f, unused},
      {0.1f, 0.01f, 0.05f, -1, unused, 0},
      {1, 1, 1, 1, 1.9132227f, 1.9132227f},
      {1, 1, 1, -1, 1.9132227f, 1.9132227f},
      {0.1f, 0.05f, 0.06f, -1, unused, 0.00054022525f},
  };
  for (const Case& c : cases) {
    float visible1 = -1, visible2 = -1;
    EclipseAreas(c.r1, c.r2, c.d, visible1, visible2, c.frontSign);
    if (!std::isnan(c.visible1)) {
      EXPECT_LE(UlpDistance(visible1, c.visible1), 4)
          << c.r1 << " " << c.r2 << " " << c.d << ": " << visible1;
    }
    if (!std::isnan(c.visible2)) {
      EXPECT_LE(UlpDistance(visible2, c.visible2), 4)
          << c.r1 << " " << c.r2 << " " << c.d << ": " << visible2;
    }
  }
}

TEST(EclipseAreas, RemovesTheLensOfTheGeometryFromBothDiscs) {
  const float radii[][2] = {{0.1f, 0.01f}, {0.1f, 0.05f}, {0.05f, 0.1f}, {1, 1},
                            {1, 0.999f},   {2, 0.3f},     {0.3f, 2},     {1e-3f, 1e-3f}};
  for (const auto& pair : radii) {
    const float r1 = pair[0], r2 = pair[1];
    const float inner = std::fabs(r1 - r2), outer = r1 + r2;
    for (int k = 1; k < 40; ++k) {
      const float d = inner + (outer - inner) * static_cast<float>(k) / 40;
      const long double lens = LensArea(r1, r2, d);
      float visible1 = 0, visible2 = 0;
      EclipseAreas(r1, r2, d, visible1, visible2, 1);
      const long double tolerance = 2e-6L * std::max(r1, r2) * std::max(r1, r2);
      EXPECT_NEAR(visible1, static_cast<double>(kTruePi * r1 * r1 - lens),
                  static_cast<double>(tolerance))
          << r1 << " " << r2 << " " << d;
      EXPECT_NEAR(visible2, static_cast<double>(kTruePi * r2 * r2 - lens),
                  static_cast<double>(tolerance))
          << r1 << " " << r2 << " " << d;
    }
  }
}

TEST(EclipseAreas, HidesTheSmallerDiscInsideOrInFrontOfTheLarger) {
  struct Case {
    float r1, r2, d, frontSign;
    float visible1, visible2;  // in units of pi
  };
  const Case cases[] = {
      // star 1 larger
      {0.1f, 0.01f, 0.05f, 1, 0.0099f, 0.0001f},
      {0.1f, 0.01f, 0.05f, 0, 0.01f, 0},
      {0.1f, 0.01f, 0.05f, -1, 0.01f, 0},
      {0.5f, 0.25f, 0.25f, 1, 0.1875f, 0.0625f},  // touching from inside
      {0.5f, 0.25f, 0.25f, -1, 0.25f, 0},
      // star 1 smaller
      {0.01f, 0.1f, 0.05f, 1, 0, 0.01f},
      {0.01f, 0.1f, 0.05f, -1, 0.0001f, 0.0099f},
      // equal radii, concentric: star 1 counts as the larger
      {0.1f, 0.1f, 0, 1, 0, 0.01f},
      {0.1f, 0.1f, 0, -1, 0.01f, 0},
      {0.1f, 0.1f, 0, 0, 0.01f, 0},
      // a radius of 0 inside the other disc
      {0, 0.1f, 0.05f, 1, 0, 0.01f},
      {0.1f, 0, 0.05f, -1, 0.01f, 0},
      {0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    float visible1 = -1, visible2 = -1;
    EclipseAreas(c.r1, c.r2, c.d, visible1, visible2, c.frontSign);
    const float expected1 = static_cast<float>(c.visible1 * static_cast<long double>(kProgramPi));
    const float expected2 = static_cast<float>(c.visible2 * static_cast<long double>(kProgramPi));
    EXPECT_LE(UlpDistance(visible1, expected1), 4)
        << c.r1 << " " << c.r2 << " " << c.d << " " << c.frontSign << ": " << visible1;
    EXPECT_LE(UlpDistance(visible2, expected2), 4)
        << c.r1 << " " << c.r2 << " " << c.d << " " << c.frontSign << ": " << visible2;
  }
}

// Equal discs a hair apart: d^2 + R^2 in a 64-bit significand has lost the
// d^2, so the chord stands at the centre and each visible part is what the
// rounding of the areas leaves. A wider long double (IEEE quad) would keep d^2
// and store a negative area instead.
TEST(EclipseAreas, NearlyConcentricEqualDiscsKeepTheRoundingOfA64BitSignificand) {
  const float r = 0x1.4fe184p+0f;
  float visible1 = 0, visible2 = 0;
  EclipseAreas(r, r, 0x1.0ae7d6p-40f, visible1, visible2, 1);
  EXPECT_EQ(visible1, 0x1.de7146p-26f);
  EXPECT_EQ(visible2, 0x1.de7146p-26f);
}

TEST(EclipseAreas, GivesWholeDiscsWhenTheyDoNotOverlap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float d : {0.11f, 0.2f, 1e30f, nan}) {
    float visible1 = 0, visible2 = 0;
    EclipseAreas(0.1f, 0.01f, d, visible1, visible2, 1);
    EXPECT_LE(UlpDistance(visible1, 0.01f * kProgramPi), 1) << d;
    EXPECT_LE(UlpDistance(visible2, 0.0001f * kProgramPi), 1) << d;
  }
}

TEST(SystemLight, GivesTheQuotedLight) {
  struct Case {
    float r1, r2, d, frontSign, light;
  };
  const Case cases[] = {
      {0.1f, 0.01f, 0.05f, 1, 1.99f},
      {0.1f, 0.01f, 0.05f, -1, 1},
      {0.1f, 0.01f, 0.1f, 1, 1.9951062f},
      {0.1f, 0.01f, 0.1f, -1, 1.5106131f},
      {1, 1, 1, 1, 1.6089977f},
      {1, 1, 1, -1, 1.6089977f},
      {0.1f, 0.05f, 0.12f, 1, 1.9458561f},
      {0.1f, 0.05f, 0.12f, -1, 1.7834244f},
      {0.05f, 0.1f, 0.12f, 1, 1.7834244f},
      {0.05f, 0.1f, 0.12f, -1, 1.9458561f},
      {0.1f, 0.1f, 0, 1, 1},
      {0.1f, 0.1f, 0, -1, 1},
      {0.1f, 0.01f, 0.05f, 0, 1},  // face-on: star 1 counts as in front
      {0.1f, 0.01f, 0.11f, 1, 2},
      {0.1f, 0.01f, 0.2f, -1, 2},
  };
  for (const Case& c : cases) {
    const float light = SystemLight(Stars(c.r1, c.r2), c.d, c.frontSign);
    EXPECT_LE(UlpDistance(light, c.light), 4)
        << c.r1 << " " << c.r2 << " " << c.d << " " << c.frontSign << ": " << light;
  }
}

TEST(SystemLight, ScalesTheLightOfTheStarBehindOnly) {
  SystemParams params = Stars(0.1f, 0.01f);
  params.l1 = 3;
  params.l2 = 0.5f;
  EXPECT_LE(UlpDistance(SystemLight(params, 0.05f, 1), 3 * 0.99f + 0.5f), 4);
  EXPECT_EQ(SystemLight(params, 0.05f, -1), 3.0f);
  EXPECT_EQ(SystemLight(params, 0.5f, -1), 3.5f);
}

TEST(SystemLight, CountsAPointStarBehindTheOtherAsHidden) {
  struct Case {
    float r1, r2, d, frontSign, light;
  };
  const Case cases[] = {
      {0, 0.1f, 0.05f, 1, 1},                            // star 1 a point behind star 2's disc
      {0.1f, 0, 0.05f, -1, 1},                           // star 2 a point behind star 1's disc
      {0.1f, 0, 0.05f, 0, 1},  {0, 0.1f, 0.05f, -1, 2},  // the point is in front and hides nothing
      {0.1f, 0, 0.05f, 1, 2},  {0, 0, 0, 1, 2},          // two points never overlap
      {0, 0.1f, 0.2f, 1, 2},
  };
  for (const Case& c : cases) {
    const float light = SystemLight(Stars(c.r1, c.r2), c.d, c.frontSign);
    EXPECT_EQ(light, c.light) << c.r1 << " " << c.r2 << " " << c.d << " " << c.frontSign;
  }
}

TEST(SystemLight, NeverDividesByZeroForAnyRadiiOrSign) {
  const float values[] = {0, 1e-30f, 0.01f, 0.1f, 1, -0.05f};
  for (const float r1 : values) {
    for (const float r2 : values) {
      for (const float d : {0.0f, 0.02f, 0.1f}) {
        for (const float frontSign : {-1.0f, 0.0f, 1.0f}) {
          const float light = SystemLight(Stars(r1, r2), d, frontSign);
          EXPECT_TRUE(std::isfinite(light))
              << r1 << " " << r2 << " " << d << " " << frontSign << ": " << light;
        }
      }
    }
  }
}

TEST(SystemLight, KeepsHugeLuminositiesWithinRange) {
  SystemParams params = Stars(0.1f, 0.01f);
  params.l1 = 1e38f;
  params.l2 = 1e38f;
  EXPECT_EQ(SystemLight(params, 0.5f, 1), 2e38f);
  params.l1 = 3e38f;
  params.l2 = 3e38f;
  EXPECT_EQ(SystemLight(params, 0.5f, 1), std::numeric_limits<float>::infinity());
}

// Where the formulas are taken in double, the light stored is the extended
// formulas' to the last bit: for discs far apart in size and nearly equal,
// with each star in front, at separations through the whole overlap, at
// random and right around the contacts, where the lens is a sliver or the
// smaller disc just inside, and across the centres' meeting.
TEST(SystemLight, StoresWhatTheExtendedFormulasStore) {
  const struct {
    float r1, r2, l1, l2;
  } pairs[] = {
      {0.1f, 0.01f, 1, 0.2f},    {0.1f, 0.1f, 0.5f, 0.5f},   {0.3f, 0.2999f, 0.7f, 0.3f},
      {1e-3f, 0.5f, 0.9f, 0.1f}, {0.2f, 0.19f, 1e-4f, 1e4f}, {0.0737f, 0.0709f, 0.53f, 0.47f},
      {2, 1e-4f, 1, 1},          {0.25f, 0.0f, 1, 0.1f},
  };
  std::mt19937 random(1226);
  for (const auto& pair : pairs) {
    SystemParams params = Stars(pair.r1, pair.r2);
    params.l1 = pair.l1;
    params.l2 = pair.l2;
    const float outer = pair.r1 + pair.r2;
    const float inner = std::fabs(pair.r1 - pair.r2);
    std::vector<float> separations;
    for (int n = 0; n <= 3000; ++n) separations.push_back(outer * static_cast<float>(n) / 3000);
    std::uniform_real_distribution<float> anywhere(0, outer * 1.01f);
    for (int n = 0; n < 3000; ++n) separations.push_back(anywhere(random));
    for (const float contact : {0.0f, inner, outer}) {
      float d = contact;
      for (int n = 0; n < 200; ++n) d = std::nextafter(d, 0.0f);
      for (int n = 0; n < 400; ++n, d = std::nextafter(d, 10.0f)) separations.push_back(d);
    }
    for (const float d : separations) {
      for (const float frontSign : {-1.0f, 0.0f, 1.0f}) {
        const float quick = SystemLight(params, d, frontSign);
        const float extended = SystemLightInExtendedPrecision(params, d, frontSign);
        ASSERT_EQ(Bits(quick), Bits(extended))
            << "r1=" << pair.r1 << " r2=" << pair.r2 << " d=" << d << " front=" << frontSign << ": "
            << quick << " vs " << extended;
      }
    }
  }
}

// The areas and the light taken in double are those of the float formulas
// to a float's rounding, in every case: apart, a lens, the smaller disc
// inside, each star in front, around the contacts.
TEST(EclipseAreasInDouble, AgreesWithTheFloatFormulas) {
  const struct {
    float r1, r2, l1, l2;
  } pairs[] = {
      {0.1f, 0.01f, 1, 0.2f},    {0.1f, 0.1f, 0.5f, 0.5f},  {0.3f, 0.2999f, 0.7f, 0.3f},
      {0.01f, 0.2f, 0.9f, 0.1f}, {0.2f, 0.19f, 0.4f, 0.6f}, {0.0737f, 0.0709f, 0.53f, 0.47f},
      {0.25f, 0.0f, 1, 0.1f},
  };
  for (const auto& pair : pairs) {
    SystemParams params = Stars(pair.r1, pair.r2);
    params.l1 = pair.l1;
    params.l2 = pair.l2;
    const double share = static_cast<double>(pair.l2) / (static_cast<double>(pair.l1) + pair.l2);
    const float outer = pair.r1 + pair.r2;
    const float inner = std::fabs(pair.r1 - pair.r2);
    std::vector<float> separations;
    for (int n = 0; n <= 2000; ++n)
      separations.push_back(outer * 1.01f * static_cast<float>(n) / 2000);
    for (const float contact : {inner, outer}) {
      for (const float by : {-1e-6f, 0.0f, 1e-6f}) separations.push_back(contact + by);
    }
    const double largest = std::max(pair.r1, pair.r2);
    const double areaScale = largest * largest * static_cast<double>(kTruePi);
    for (const float d : separations) {
      for (const float frontSign : {-1.0f, 0.0f, 1.0f}) {
        float visible1 = 0, visible2 = 0;
        double visible1InDouble = 0, visible2InDouble = 0;
        EclipseAreas(pair.r1, pair.r2, d, visible1, visible2, frontSign);
        EclipseAreasInDouble(pair.r1, pair.r2, d, visible1InDouble, visible2InDouble, frontSign);
        EXPECT_NEAR(visible1InDouble, visible1, 4e-7 * areaScale)
            << "r1=" << pair.r1 << " r2=" << pair.r2 << " d=" << d << " front=" << frontSign;
        EXPECT_NEAR(visible2InDouble, visible2, 4e-7 * areaScale)
            << "r1=" << pair.r1 << " r2=" << pair.r2 << " d=" << d << " front=" << frontSign;
        const double light =
            SystemLight(params, d, frontSign) / (static_cast<double>(pair.l1) + pair.l2);
        EXPECT_NEAR(SystemLightFractionInDouble(pair.r1, pair.r2, share, d, frontSign), light, 1e-5)
            << "r1=" << pair.r1 << " r2=" << pair.r2 << " d=" << d << " front=" << frontSign;
      }
    }
  }
}

}  // namespace
}  // namespace ebsim
