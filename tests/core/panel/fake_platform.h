#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/program_error.h"

namespace ebsim::panel_test {

// Scripted keys, recorded tones and shell commands. When the keys are used up,
// Idle and ReadKey throw ScriptEnded, so a loop or an entry under test stops
// exactly where it would wait.
class FakePlatform : public Platform {
 public:
  FakePlatform() = default;
  explicit FakePlatform(std::vector<std::string> keys) : keys_(keys.begin(), keys.end()) {}

  // Each character of `text` one key.
  static std::vector<std::string> Keys(const std::string& text) {
    std::vector<std::string> keys;
    for (char c : text) keys.emplace_back(1, c);
    return keys;
  }

  std::string PollKey() override {
    ++polls;
    if (onPoll) onPoll();
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Idle() override {
    ++idles;
    if (keys_.empty()) throw ScriptEnded{};
  }
  char ReadKey() override {
    if (keys_.empty()) throw ScriptEnded{};
    const std::string key = keys_.front();
    keys_.pop_front();
    return key.empty() ? '\0' : key.front();
  }
  void PlayTone(const ToneRequest& tone) override { tones.push_back(tone); }
  void RunShellCommand(const std::string& command, Graphics& /*graphics*/) override {
    shellCommands.push_back(command);
  }
  void StepDone(long long /*step*/, long long /*steps*/) override { ++steps; }
  void Present() override {}
  void RestoreDisplay() override {}

  [[nodiscard]] std::size_t keysWaiting() const { return keys_.size(); }

  std::vector<ToneRequest> tones;
  std::vector<std::string> shellCommands;
  int polls = 0;
  int idles = 0;
  long long steps = 0;
  std::function<void()> onPoll;  // runs at every PollKey, before the key is taken

 private:
  std::deque<std::string> keys_;
};

}  // namespace ebsim::panel_test
