#pragma once

#include <deque>
#include <string>

#include "core/platform.h"

namespace ebsim {

// A platform whose keys come first from a queue of key texts the program
// types itself (the values a fit found, then the run that shows them; the
// keys typed while the fit ran), then from the platform it wraps. Everything
// else goes to the wrapped platform unchanged.
class TypedAheadPlatform final : public Platform {
 public:
  // The platform of the machine and the queue, which must both outlive the
  // use of this one until the next Wrap.
  void Wrap(Platform& platform, std::deque<std::string>& keys) {
    platform_ = &platform;
    keys_ = &keys;
  }

  std::string PollKey() override {
    if (keys_->empty()) return platform_->PollKey();
    std::string key = std::move(keys_->front());
    keys_->pop_front();
    return key;
  }
  void Idle() override {
    if (keys_->empty()) platform_->Idle();
  }
  char ReadKey() override {
    if (keys_->empty()) return platform_->ReadKey();
    const std::string key = std::move(keys_->front());
    keys_->pop_front();
    return key.empty() ? '\0' : key.front();
  }
  void PlayTone(const ToneRequest& tone) override { platform_->PlayTone(tone); }
  void RunShellCommand(const std::string& command, Graphics& graphics) override {
    platform_->RunShellCommand(command, graphics);
  }
  void StepDone(long long step, long long steps) override { platform_->StepDone(step, steps); }
  void Present() override { platform_->Present(); }
  void RestoreDisplay() override { platform_->RestoreDisplay(); }
  void RunFitted(const RunFit& fit) override { platform_->RunFitted(fit); }
  void AnalysisLogged(const std::string& line) override { platform_->AnalysisLogged(line); }
  void FitEnded(const std::string& logLine, const std::string& summary) override {
    platform_->FitEnded(logLine, summary);
  }
  void EntryFieldOpen(bool open) override { platform_->EntryFieldOpen(open); }
  void Hear(const Hearing& hearing) override { platform_->Hear(hearing); }
  bool HearingPlays() override { return platform_->HearingPlays(); }
  void ShowScreen(const Framebuffer& screen) override { platform_->ShowScreen(screen); }
  void WorkShown() override { platform_->WorkShown(); }

 private:
  Platform* platform_ = nullptr;
  std::deque<std::string>* keys_ = nullptr;
};

}  // namespace ebsim
