#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>
#include <vector>

#include "core/platform.h"
#include "frontends/window/tone_synth.h"

namespace ebsim {

// The audio device, opened at the first tone and closed when the tones have
// been played out. No device (none present, none allowed) means silence.
class TonePlayer {
 public:
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::milliseconds;

  TonePlayer() = default;
  ~TonePlayer() { Close(); }
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Appends a tone; false when the queue is full (the caller waits and retries).
  // True also when there is no device: the tone is not heard.
  [[nodiscard]] bool Enqueue(const ToneRequest& tone);

  void Silence();

  // In place of every tone queued: `tones`, all of them at once, which the
  // device plays on its own (no call is needed until they have been heard).
  void PlaySequence(const std::vector<ToneRequest>& tones);

  // A tone sounds or waits on the device.
  [[nodiscard]] bool Sounding();

  // How long the caller may wait for events before it must call again:
  // nullopt when no tone is left to look after. Closes the device once the
  // queue has been played out.
  [[nodiscard]] std::optional<Milliseconds> Tend();

  // Waits until the queued tones have been heard, then closes the device.
  void PlayOut();

  // Stops at once; the next tone opens the device again.
  void Close();

 private:
  static constexpr int kAudioRate_hz = 48000;
  static constexpr std::size_t kToneQueueCapacity = 4;

  [[nodiscard]] bool Open();
  [[nodiscard]] long long RemainingSamples();
  static void Fill(void* self, Uint8* stream, int length_bytes);

  SDL_AudioDeviceID device_ = 0;
  bool failed_ = false;
  ToneSynth synth_{kAudioRate_hz, kToneQueueCapacity};
  Clock::time_point lastBusy_{};
};

}  // namespace ebsim
