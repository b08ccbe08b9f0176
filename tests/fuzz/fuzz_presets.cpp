// The presets file over arbitrary bytes. Reading it must end with a list or
// with error 62 (a preset cut short) or 5 (a preset that is not entries only),
// and every preset it gives, typed at the start of a session, must only enter
// values: no run, no tone, no shell command, no exit, and no entry field left
// open when its keys are used up.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "panel/run_simulator.h"
#include "platform/program_error.h"
#include "simulation/simulator.h"
#include "startup/presets.h"

namespace {

using ebsim::fuzz::Fail;

// Thrown when an entry field waits for a key that the preset does not give.
struct EntryLeftOpen {};

// Keys of one preset; anything beyond typing them is a property failure.
class PresetPlatform : public ebsim::Platform {
 public:
  explicit PresetPlatform(const std::vector<std::string>& keys) : keys_(keys.begin(), keys.end()) {}
  std::string PollKey() override {
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Idle() override {
    if (keys_.empty()) throw ebsim::ScriptEnded{};
  }
  char ReadKey() override {
    if (keys_.empty()) throw EntryLeftOpen{};
    const char first = keys_.front()[0];
    keys_.pop_front();
    return first;
  }
  void PlayTone(const ebsim::ToneRequest&) override { Fail("a preset played a tone"); }
  void RunShellCommand(const std::string&, ebsim::Graphics&) override {
    Fail("a preset opened the help");
  }
  void StepDone(long long, long long) override { Fail("a preset started a run"); }
  void Present() override {}
  void RestoreDisplay() override {}

 private:
  std::deque<std::string> keys_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = ebsim::fuzz::ScratchFolder() + "/presets.txt";
  ebsim::fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  std::vector<ebsim::Preset> presets;
  try {
    presets = ebsim::ReadPresets(path);
  } catch (const ebsim::ProgramError& error) {
    if (error.code() != ebsim::kInputPastEnd && error.code() != ebsim::kInvalidArgument)
      Fail("reading ended with error ", error.code(), ": ", error.what());
    return 0;
  }
  for (const ebsim::Preset& preset : presets) {
    if (!ebsim::CheckPreset(preset).empty()) Fail("a preset that fails its check was read");
    PresetPlatform platform(ebsim::PresetKeys(preset));
    ebsim::Simulator& sim = ebsim::fuzz::FreshObject<ebsim::Simulator>();
    sim.platformPtr = &platform;
    try {
      (void)ebsim::RunSimulator(sim);
      Fail("preset '", preset.name, "' ended the program or asked for a restart");
    } catch (const ebsim::ScriptEnded&) {
    } catch (const EntryLeftOpen&) {
      Fail("preset '", preset.name, "' left an entry field open");
    }
  }
  return 0;
}
