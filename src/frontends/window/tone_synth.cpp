#include "frontends/window/tone_synth.h"

#include <algorithm>

#include "core/tone.h"

namespace ebsim {
namespace {

constexpr unsigned long long kClockHz = kToneClockCycles_hz;
// One thirty-second of a tick in clock cycles: 65536 / 32.
constexpr unsigned long long kCyclesPer32nd = 2048;

}  // namespace

ToneSynth::ToneSynth(int sampleRate_hz, std::size_t capacity)
    : sampleRate_hz_(std::max(sampleRate_hz, 1)), capacity_(std::max<std::size_t>(capacity, 1)) {}

bool ToneSynth::Enqueue(int divisor, long long length_32nds) {
  if (queue_.size() >= capacity_) return false;
  Append(divisor, length_32nds);
  return true;
}

void ToneSynth::Append(int divisor, long long length_32nds) {
  queue_.push_back({std::max(divisor, 1), std::max(length_32nds, 1LL)});
}

void ToneSynth::Silence() {
  queue_.clear();
  elapsedUnits_ = 0;
}

// At most 2^31 thirty-seconds * 2048 cycles * a rate below 2^20: below 2^62.
unsigned long long ToneSynth::LengthUnits(const Tone& tone) const {
  return static_cast<unsigned long long>(tone.length_32nds) * kCyclesPer32nd *
         static_cast<unsigned long long>(sampleRate_hz_);
}

void ToneSynth::Render(std::int16_t* samples, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    while (!queue_.empty() && elapsedUnits_ >= LengthUnits(queue_.front())) {
      elapsedUnits_ -= LengthUnits(queue_.front());
      queue_.pop_front();
    }
    if (queue_.empty()) {
      elapsedUnits_ = 0;
      samples[k] = 0;
      continue;
    }
    const auto period = static_cast<unsigned long long>(queue_.front().divisor) *
                        static_cast<unsigned long long>(sampleRate_hz_);
    const bool high = 2 * (elapsedUnits_ % period) < period;
    samples[k] = high ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    elapsedUnits_ += kClockHz;
  }
}

long long ToneSynth::remainingSamples() const {
  unsigned long long units = 0;
  for (const Tone& tone : queue_) units += LengthUnits(tone);
  units -= std::min(units, elapsedUnits_);
  return static_cast<long long>((units + kClockHz - 1) / kClockHz);
}

}  // namespace ebsim
