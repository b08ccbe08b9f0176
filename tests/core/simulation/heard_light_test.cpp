#include "core/simulation/heard_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ebsim {
namespace {

[[nodiscard]] double Semitones(double from_hz, double to_hz) {
  return 12 * std::log2(to_hz / from_hz);
}

TEST(HeardLight, PitchClimbsTwoOctavesFromNoLightToTheFullLight) {
  struct Case {
    const char* what;
    double light, full;
    double hz;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"the full light", 2, 2, 880},
      {"half of it: an octave lower", 1, 2, 440},
      {"none: two octaves lower", 0, 2, 220},
      {"an eclipse 20 % deep", 0.8, 1, 880 * std::exp2(-0.4)},
      {"below no light (noise), held at 110 Hz", -3, 1, 110},
      {"far above the full light, held at 1760 Hz", 5, 1, 1760},
      {"no number", nan, 1, 110},
  };
  for (const Case& c : cases) EXPECT_NEAR(HeardPitch(c.light, c.full), c.hz, 1e-9) << c.what;
  // Each step of light the same number of semitones: 2.4 for each tenth.
  EXPECT_NEAR(Semitones(HeardPitch(0.9, 1), HeardPitch(0.8, 1)), -2.4, 1e-12);
  EXPECT_NEAR(Semitones(HeardPitch(0.3, 1), HeardPitch(0.2, 1)), -2.4, 1e-12);
  EXPECT_NEAR(Semitones(880, HeardPitch(0.8, 1)), -4.8, 1e-12);
}

TEST(HeardLight, TheFullLightIsL1PlusL2WhenThatIsALight) {
  SystemParams params;
  params.l1 = 0.25f;
  params.l2 = 0.5f;
  EXPECT_DOUBLE_EQ(HeardFullLight(params), 0.75);
  params.l2 = -0.25f;
  EXPECT_DOUBLE_EQ(HeardFullLight(params), 1);
  params.l1 = std::numeric_limits<float>::infinity();
  EXPECT_DOUBLE_EQ(HeardFullLight(params), 1);
}

// A dip to 0.5 at tau 2 .. 3 of a period of 10, full light 1 elsewhere.
[[nodiscard]] std::vector<Point> Dip() {
  return {{0, 1}, {1.9f, 1}, {2, 0.5f}, {3, 0.5f}, {3.1f, 1}, {9.9f, 1}};
}

TEST(HeardLight, ModelIsHeardOverOnePeriodFromItsStartRoundThePeriod) {
  const std::vector<ToneRequest> fromZero = HeardModel(Dip(), 10, 1, 0);
  ASSERT_EQ(fromZero.size(), static_cast<std::size_t>(kHeardTones));
  // Tone k at (k + 0.5) / 144 periods: the dip's tones are 29 to 42.
  for (int k = 0; k < kHeardTones; ++k) {
    const double tau = (k + 0.5) / kHeardTones * 10;
    const float expected = tau > 2 && tau < 3 ? 440.0f : tau < 1.9 || tau > 3.1 ? 880.0f : 0.0f;
    if (expected > 0) {
      EXPECT_FLOAT_EQ(fromZero[static_cast<std::size_t>(k)].frequency_hz, expected) << "tone " << k;
    }
    EXPECT_FLOAT_EQ(fromZero[static_cast<std::size_t>(k)].duration_ticks, kHeardToneTicks);
  }
  // Started half a period later, and a whole period earlier: the same tones
  // turned round by half the period.
  for (const double from : {5.0, -5.0, 25.0}) {
    const std::vector<ToneRequest> turned = HeardModel(Dip(), 10, 1, from);
    ASSERT_EQ(turned.size(), fromZero.size());
    for (std::size_t k = 0; k < turned.size(); ++k)
      EXPECT_NEAR(turned[k].frequency_hz, fromZero[(k + 72) % 144].frequency_hz, 1e-3)
          << "from " << from << ", tone " << k;
  }
  EXPECT_TRUE(HeardModel({}, 10, 1, 0).empty());
  EXPECT_TRUE(HeardModel(Dip(), 0, 1, 0).empty());
  EXPECT_TRUE(HeardModel(Dip(), std::numeric_limits<double>::infinity(), 1, 0).empty());
}

TEST(HeardLight, ObservationsAreHeardByTheMeanOfEachStretchAndLinesOverTheGaps) {
  // Period 144: stretch k holds the times k to k + 1.
  const std::vector<FoldedPoint> points = {
      {10.2f, 0.5f},         {10.7f, 0.7f},  // stretch 10: mean 0.6
      {20.5f, 1.0f},                         // stretch 20
      {140.5f, 0.8f},                        // stretch 140; round the period to 10
      {std::nanf(""), 0.1f},                 // no time: left out
  };
  const std::vector<ToneRequest> tones = HeardObservations(points, 144, 1, 0);
  ASSERT_EQ(tones.size(), 144u);
  const auto light = [&](std::size_t k) {
    // Back from the pitch to the light: light = 1 + log2(hz / 880) / 2.
    return 1 + std::log2(static_cast<double>(tones[k].frequency_hz) / 880) / 2;
  };
  EXPECT_NEAR(light(10), 0.6, 1e-6);
  EXPECT_NEAR(light(15), 0.8, 1e-6);  // halfway from 0.6 to 1.0
  EXPECT_NEAR(light(20), 1.0, 1e-6);
  EXPECT_NEAR(light(80), 0.9, 1e-6);  // halfway from 1.0 (20) to 0.8 (140)
  EXPECT_NEAR(light(140), 0.8, 1e-6);
  EXPECT_NEAR(light(0), 0.8 - 0.2 * 4 / 14, 1e-6);  // 4 of the 14 from 140 to 10
  // Started at time 10: stretch 0 is the one of time 10.
  EXPECT_NEAR(HeardObservations(points, 144, 1, 10)[0].frequency_hz, tones[10].frequency_hz, 1e-3);
  // One point: the whole period at its light.
  const std::vector<ToneRequest> one = HeardObservations({{3, 0.5f}}, 10, 1, 0);
  ASSERT_EQ(one.size(), 144u);
  for (const ToneRequest& tone : one) EXPECT_FLOAT_EQ(tone.frequency_hz, 440);
  EXPECT_TRUE(HeardObservations({}, 10, 1, 0).empty());
  EXPECT_TRUE(HeardObservations(points, -1, 1, 0).empty());
}

}  // namespace
}  // namespace ebsim
