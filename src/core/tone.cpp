#include "core/tone.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/numbers/checked_convert.h"
#include "core/program_error.h"

namespace ebsim {
namespace {

[[noreturn]] void RefuseTone(const std::string& why) {
  throw ProgramError(kInvalidArgument, "invalid tone: " + why);
}

}  // namespace

ToneRequest MakeToneRequest(float frequency, float duration_ticks) {
  // NaN compares false both ways, so it is refused explicitly rather than
  // slipping past the range test into the arithmetic below.
  if (std::isnan(duration_ticks) || duration_ticks < 0 || duration_ticks > kLongestToneTicks)
    RefuseTone("duration out of range");

  ToneRequest tone;
  tone.frequency_hz = frequency;
  tone.duration_ticks = duration_ticks;
  if (duration_ticks == 0) {
    tone.silence = true;
    return tone;
  }

  const auto hz = RoundHalfEven(frequency, INT16_MIN, INT16_MAX);
  if (!hz) RefuseTone("frequency does not fit in 16 bits");
  if (*hz < kLowestToneHz) RefuseTone("frequency below 37 Hz");

  tone.divisor = static_cast<int>(std::floor(kToneClockHz / static_cast<long double>(*hz)));
  // At most 2^31 thirty-seconds, so the rounding always succeeds.
  const auto length = RoundHalfEven(static_cast<long double>(duration_ticks) * 32);
  tone.length_32nds = (length && *length > 0) ? *length : 1;
  return tone;
}

void PlayTone(Platform& platform, float frequency, float duration_ticks) {
  platform.PlayTone(MakeToneRequest(frequency, duration_ticks));
}

}  // namespace ebsim
