#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace ebsim {

// Square-wave tones played one after another, rendered into 16-bit mono
// samples. Pure: the audio device's callback calls Render under the device
// lock; nothing here knows about a device.
//
// A tone of divisor d sounds at 1193182 / d Hz and lasts length_32nds / 32
// ticks of 65536 / 1193182 s. Time is counted exactly, in units of
// 1 / (1193182 * sampleRate) s, so neither pitch nor length drifts.
class ToneSynth {
 public:
  static constexpr std::int16_t kAmplitude = 6000;

  // sampleRate_hz > 0; capacity >= 1 tones wait at most (the sounding one included).
  ToneSynth(int sampleRate_hz, std::size_t capacity);

  // Appends a tone; false (and nothing changes) when the queue is full.
  // divisor >= 1, length_32nds >= 1.
  [[nodiscard]] bool Enqueue(int divisor, long long length_32nds);
  // As Enqueue, past the capacity: a sequence handed over whole, which plays
  // on without the caller (a light curve heard).
  void Append(int divisor, long long length_32nds);
  // Stops the sounding tone and drops the waiting ones.
  void Silence();
  // The next `count` samples: the tones in turn, then silence (0).
  void Render(std::int16_t* samples, std::size_t count);

  // A tone sounds or waits.
  [[nodiscard]] bool busy() const { return !queue_.empty(); }
  [[nodiscard]] std::size_t waiting() const { return queue_.size(); }
  // Samples until the queue is played out.
  [[nodiscard]] long long remainingSamples() const;
  [[nodiscard]] int sampleRate_hz() const { return sampleRate_hz_; }

 private:
  struct Tone {
    int divisor;
    long long length_32nds;
  };
  [[nodiscard]] unsigned long long LengthUnits(const Tone& tone) const;

  int sampleRate_hz_;
  std::size_t capacity_;
  std::deque<Tone> queue_;
  unsigned long long elapsedUnits_ = 0;  // into the front tone
};

}  // namespace ebsim
