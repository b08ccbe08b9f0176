#include "core/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/program_error.h"
#include "frontends/headless/headless_platform.h"

namespace ebsim {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct AcceptedTone {
  float frequency;
  float duration;
  bool silence;
  int divisor;
  long long length_32nds;
};

TEST(PlayTone, AcceptedTonesReachTheQueueWithPitchAndLength) {
  const AcceptedTone cases[] = {
      {1000, 0.8f, false, 1193, 26},                // the clear action's tone: 25.6 rounds up
      {1000, 0.01f, false, 1193, 1},                // 0.32 rounds to 0, raised to 1
      {1000, 1.0f / 64, false, 1193, 1},            // a half rounds to the even 0, raised to 1
      {1000, 3.0f / 64, false, 1193, 2},            // 1.5 to 2
      {1000, 5.0f / 64, false, 1193, 2},            // 2.5 to 2
      {37, 1, false, 32248, 32},                    // the lowest pitch
      {36.6f, 1, false, 32248, 32},                 // rounds to 37
      {37.5f, 1, false, 31399, 32},                 // a half rounds to the even 38
      {32767, 1, false, 36, 32},                    // the highest 16-bit frequency
      {1000, 67108864.0f, false, 1193, 1LL << 31},  // the longest duration
      {1000, 0, true, 0, 0},                        // silence
      {36, 0, true, 0, 0},                          // silence does not look at the frequency
      {kNan, 0, true, 0, 0},
      {-5, 0, true, 0, 0},
  };
  for (const AcceptedTone& c : cases) {
    SCOPED_TRACE(testing::Message() << "frequency " << c.frequency << " duration " << c.duration);
    HeadlessPlatform platform({});
    PlayTone(platform, c.frequency, c.duration);
    ASSERT_EQ(platform.tones().size(), 1u);
    const ToneRequest& tone = platform.tones().front();
    EXPECT_EQ(tone.silence, c.silence);
    EXPECT_TRUE(tone.frequency_hz == c.frequency ||
                (std::isnan(tone.frequency_hz) && std::isnan(c.frequency)))
        << "the request keeps the frequency asked for";
    EXPECT_EQ(tone.duration_ticks, c.duration);
    if (!c.silence) {
      EXPECT_EQ(tone.divisor, c.divisor);
      EXPECT_EQ(tone.length_32nds, c.length_32nds);
    }
  }
}

TEST(PlayTone, RefusedTonesRaiseError5AndQueueNothing) {
  const struct {
    float frequency;
    float duration;
  } cases[] = {
      {36, 1},                    // below the lowest pitch
      {36.4f, 1},                 // rounds to 36
      {36.5f, 1},                 // a half rounds to the even 36
      {0, 1},        {-1000, 1},  //
      {32768, 1},                 // beyond 16 bits
      {1e30f, 1},    {kInf, 1},           {kNan, 1}, {1000, -0.01f},  // negative duration
      {1000, -kInf}, {1000, 67108872.0f},                             // the next float above 2^26
      {1000, kInf},  {1000, kNan},        {36, -1},  // the duration is checked first, frequency
                                                     // irrelevant
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frequency " << c.frequency << " duration " << c.duration);
    HeadlessPlatform platform({});
    try {
      PlayTone(platform, c.frequency, c.duration);
      ADD_FAILURE() << "the tone was accepted";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kInvalidArgument);
    }
    EXPECT_TRUE(platform.tones().empty());
    EXPECT_TRUE(platform.logLines().empty());
  }
}

TEST(PlayTone, PitchProducedIsTheClockOverTheDivisor) {
  const ToneRequest tone = MakeToneRequest(1000, 0.8f);
  EXPECT_NEAR(1193182.0 / tone.divisor, 1000.15, 0.005);
  const double length_ms = static_cast<double>(tone.length_32nds) / 32 * 65536 / 1193182 * 1000;
  EXPECT_NEAR(length_ms, 44.6, 0.05);
}

}  // namespace
}  // namespace ebsim
