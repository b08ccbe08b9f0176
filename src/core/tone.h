#pragma once

#include "core/platform.h"

namespace ebsim {

// One tick of the tone clock is 65536 / 1193182 s; durations are counted in ticks.
inline constexpr unsigned long long kToneClockCycles_hz = 1193182;  // the one home of the figure
inline constexpr long double kToneClockHz = static_cast<long double>(kToneClockCycles_hz);
inline constexpr float kLongestToneTicks = 67108864.0f;  // 2^26
inline constexpr int kLowestToneHz = 37;

// Checks a tone and hands it to the platform.
//
// - duration_ticks negative, above 2^26 or NaN: ProgramError 5.
// - duration_ticks exactly 0: the platform silences the sounding tone and drops
//   the waiting ones; frequency is not looked at.
// - frequency is taken as a 16-bit integer (rounded to nearest, a half to even);
//   below 37, beyond 16 bits or NaN: ProgramError 5.
// - otherwise the tone lasts round(duration_ticks * 32) thirty-seconds of a tick,
//   at least one, at the pitch 1193182 / floor(1193182 / frequency) Hz.
void PlayTone(Platform& platform, float frequency, float duration_ticks);

// The request PlayTone hands on, without the platform (throws as PlayTone does).
[[nodiscard]] ToneRequest MakeToneRequest(float frequency, float duration_ticks);

}  // namespace ebsim
