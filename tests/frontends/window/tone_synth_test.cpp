#include "frontends/window/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ebsim {
namespace {

constexpr int kRate_hz = 48000;

std::vector<std::int16_t> Render(ToneSynth& synth, std::size_t count) {
  std::vector<std::int16_t> samples(count, 123);
  synth.Render(samples.data(), samples.size());
  return samples;
}

long long Sounding(const std::vector<std::int16_t>& samples) {
  return std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
}

long long RisingEdges(const std::vector<std::int16_t>& samples) {
  long long edges = 0;
  for (std::size_t k = 1; k < samples.size(); ++k)
    if (samples[k - 1] < 0 && samples[k] > 0) ++edges;
  return edges;
}

struct LengthCase {
  const char* what;
  int divisor;
  long long length_32nds;
  long long samples;  // ceil(length_32nds * 2048 * 48000 / 1193182)
};

TEST(ToneSynth, ToneLastsItsThirtySecondsOfATick) {
  const LengthCase cases[] = {
      {"the clear tone, about 44.6 ms", 1193, 26, 2143},
      {"one thirty-second", 1193, 1, 83},
      {"one tick", 1193, 32, 2637},
      {"the lowest pitch", 32248, 32, 2637},
  };
  for (const LengthCase& c : cases) {
    ToneSynth synth(kRate_hz, 4);
    ASSERT_TRUE(synth.Enqueue(c.divisor, c.length_32nds));
    EXPECT_EQ(synth.remainingSamples(), c.samples) << c.what;
    const auto samples = Render(synth, static_cast<std::size_t>(c.samples) + 500);
    EXPECT_EQ(Sounding(samples), c.samples) << c.what;
    EXPECT_NE(samples[static_cast<std::size_t>(c.samples) - 1], 0) << c.what;
    EXPECT_FALSE(synth.busy()) << c.what;
  }
}

TEST(ToneSynth, SquareWaveSoundsAtTheClockOverTheDivisor) {
  // Divisor 1193: 1000.15 Hz, so one second holds 1000 rising edges.
  ToneSynth synth(kRate_hz, 4);
  ASSERT_TRUE(synth.Enqueue(1193, 18 * 32 + 10));  // a little over one second
  const auto samples = Render(synth, kRate_hz);
  EXPECT_EQ(RisingEdges(samples), 1000);
  const auto high = std::count(samples.begin(), samples.end(), ToneSynth::kAmplitude);
  EXPECT_NEAR(static_cast<double>(high), kRate_hz / 2.0, 48);
  EXPECT_EQ(samples.front(), ToneSynth::kAmplitude);
}

TEST(ToneSynth, TonesPlayOneAfterAnotherWithoutAGap) {
  ToneSynth synth(kRate_hz, 4);
  ASSERT_TRUE(synth.Enqueue(1193, 32));
  ASSERT_TRUE(synth.Enqueue(2386, 32));
  EXPECT_EQ(synth.waiting(), 2u);
  const auto first = Render(synth, 2636);
  EXPECT_EQ(Sounding(first), 2636);
  EXPECT_EQ(synth.waiting(), 2u);
  const auto rest = Render(synth, 4000);
  // 2 * 2636.36 samples in all; the second starts inside the first's last sample.
  EXPECT_EQ(Sounding(first) + Sounding(rest), 5273);
  EXPECT_FALSE(synth.busy());
}

TEST(ToneSynth, SilenceStopsTheSoundingToneAndDropsTheQueue) {
  ToneSynth synth(kRate_hz, 4);
  ASSERT_TRUE(synth.Enqueue(1193, 32));
  ASSERT_TRUE(synth.Enqueue(1193, 32));
  (void)Render(synth, 100);
  synth.Silence();
  EXPECT_FALSE(synth.busy());
  EXPECT_EQ(synth.remainingSamples(), 0);
  EXPECT_EQ(Sounding(Render(synth, 6000)), 0);
}

TEST(ToneSynth, FullQueueRefusesATone) {
  ToneSynth synth(kRate_hz, 2);
  EXPECT_TRUE(synth.Enqueue(1193, 1));
  EXPECT_TRUE(synth.Enqueue(1193, 1));
  EXPECT_FALSE(synth.Enqueue(1193, 1));
  EXPECT_EQ(synth.waiting(), 2u);
  (void)Render(synth, 100);  // the first one played out
  EXPECT_TRUE(synth.Enqueue(1193, 1));
}

TEST(ToneSynth, AppendedSequencePassesTheCapacityAndPlaysWhole) {
  // A light curve: 144 tones of half a tick, on a queue of 4.
  ToneSynth synth(kRate_hz, 4);
  for (int k = 0; k < 144; ++k) synth.Append(k % 2 == 0 ? 1356 : 1789, 16);
  EXPECT_EQ(synth.waiting(), 144u);
  EXPECT_FALSE(synth.Enqueue(1193, 1));
  // 72 ticks: 72 * 65536 * 48000 / 1193182 samples, 189,822.6.
  EXPECT_EQ(synth.remainingSamples(), 189823);
  EXPECT_EQ(Sounding(Render(synth, 200000)), 189823);
  EXPECT_FALSE(synth.busy());
}

TEST(ToneSynth, LongestToneKeepsCountingWithoutOverflow) {
  ToneSynth synth(kRate_hz, 1);
  ASSERT_TRUE(synth.Enqueue(1193, 1LL << 31));
  // 2^31 thirty-seconds of a tick: about 41.7 days.
  EXPECT_EQ(synth.remainingSamples(), 176'927'101'258LL);
  const auto samples = Render(synth, 1000);
  EXPECT_EQ(Sounding(samples), 1000);
  EXPECT_EQ(synth.remainingSamples(), 176'927'100'258LL);
}

TEST(ToneSynth, IdleSynthRendersSilence) {
  ToneSynth synth(kRate_hz, 1);
  EXPECT_EQ(Sounding(Render(synth, 256)), 0);
  EXPECT_EQ(synth.remainingSamples(), 0);
}

}  // namespace
}  // namespace ebsim
