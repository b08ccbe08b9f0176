#include "frontends/window/tone_player.h"

#include <cstdint>

namespace ebsim {
namespace {

constexpr Uint16 kAudioBufferSamples = 512;
// After the last tone the device plays out what it already holds before it is
// closed; a closed device costs no processor time while the program idles.
constexpr TonePlayer::Milliseconds kAudioDrain{250};

}  // namespace

bool TonePlayer::Enqueue(const ToneRequest& tone) {
  if (!Open()) return true;
  SDL_LockAudioDevice(device_);
  const bool accepted = synth_.Enqueue(tone.divisor, tone.length_32nds);
  SDL_UnlockAudioDevice(device_);
  lastBusy_ = Clock::now();
  SDL_PauseAudioDevice(device_, 0);
  return accepted;
}

void TonePlayer::Silence() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_.Silence();
  SDL_UnlockAudioDevice(device_);
}

void TonePlayer::PlaySequence(const std::vector<ToneRequest>& tones) {
  if (!Open()) return;
  SDL_LockAudioDevice(device_);
  synth_.Silence();
  for (const ToneRequest& tone : tones) synth_.Append(tone.divisor, tone.length_32nds);
  SDL_UnlockAudioDevice(device_);
  lastBusy_ = Clock::now();
  SDL_PauseAudioDevice(device_, 0);
}

bool TonePlayer::Sounding() { return device_ != 0 && RemainingSamples() > 0; }

std::optional<TonePlayer::Milliseconds> TonePlayer::Tend() {
  if (device_ == 0) return std::nullopt;
  const auto now = Clock::now();
  const long long samples = RemainingSamples();
  if (samples > 0) {
    lastBusy_ = now;
    return Milliseconds{samples * 1000 / synth_.sampleRate_hz() + 1} + kAudioDrain;
  }
  if (now - lastBusy_ >= kAudioDrain) {
    Close();
    return std::nullopt;
  }
  return std::chrono::ceil<Milliseconds>(lastBusy_ + kAudioDrain - now);
}

void TonePlayer::PlayOut() {
  while (const auto wait = Tend()) SDL_Delay(static_cast<Uint32>(wait->count()));
}

void TonePlayer::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

bool TonePlayer::Open() {
  if (device_ != 0) return true;
  if (failed_) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed_ = true;
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  wanted.callback = &TonePlayer::Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    failed_ = true;
    return false;
  }
  synth_ = ToneSynth(obtained.freq, kToneQueueCapacity);
  return true;
}

long long TonePlayer::RemainingSamples() {
  SDL_LockAudioDevice(device_);
  const long long samples = synth_.remainingSamples();
  SDL_UnlockAudioDevice(device_);
  return samples;
}

void TonePlayer::Fill(void* self, Uint8* stream, int length_bytes) {
  auto* player = static_cast<TonePlayer*>(self);
  player->synth_.Render(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::size_t>(length_bytes) / sizeof(std::int16_t));
}

}  // namespace ebsim
