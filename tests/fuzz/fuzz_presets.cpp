// The presets file over arbitrary bytes. Reading it must end with a list or
// with error 62 (a preset cut short) or 5 (a preset that is not entries only),
// whose message names the file; and every preset it gives, typed at the start
// of a session, must only enter values: no run, no tone, no shell command, no
// exit, and no entry field left open when its keys are used up. The session
// then holds the values the preset's entries give, each its text (as the
// entry field takes it, Backspace taking back a character) read as a number
// the way the entry field reads it (a comma may be the decimal point), the
// defaults elsewhere.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/presets.h"
#include "core/panel/edit_field.h"
#include "core/panel/run_simulator.h"
#include "core/program_error.h"
#include "core/simulation/simulator.h"
#include "fuzz_support.h"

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

// The parameters a session starts with after typing `keys`, entries only.
[[nodiscard]] ebsim::SystemParams EnteredValues(const std::vector<std::string>& keys) {
  ebsim::SystemParams params;
  ebsim::SetDefaults(params);
  for (std::size_t at = 0; at < keys.size(); ++at) {
    const char entry = keys[at][0];
    std::string text;
    for (++at; at < keys.size() && keys[at] != "\r"; ++at) {
      if (keys[at] == "\b") {
        if (!text.empty()) text.pop_back();
      } else {
        text += keys[at];
      }
    }
    const float value = ebsim::EnteredNumber(text);
    switch (entry) {
      case 'R':
        params.r1 = value;
        break;
      case 'r':
        params.r2 = value;
        break;
      case 'L':
        params.l1 = value;
        break;
      case 'l':
        params.l2 = value;
        break;
      case 't':
        params.t = value;
        break;
      case 'q':
        params.q = value;
        break;
      case 'w':
        params.wDeg = value;
        break;
      case 'i':
        params.iDeg = value;
        break;
      case 'o':
        params.oDeg = value;
        break;
      case 'e':
        params.e = value;
        break;
      default:
        Fail("a preset entry opened by '", entry, "'");
    }
  }
  return params;
}

[[nodiscard]] bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckValues(const std::string& name, const ebsim::SystemParams& got,
                 const ebsim::SystemParams& expected) {
  const struct {
    const char* what;
    float ebsim::SystemParams::*field;
  } fields[] = {
      {"r1", &ebsim::SystemParams::r1},  {"r2", &ebsim::SystemParams::r2},
      {"l1", &ebsim::SystemParams::l1},  {"l2", &ebsim::SystemParams::l2},
      {"t", &ebsim::SystemParams::t},    {"q", &ebsim::SystemParams::q},
      {"w", &ebsim::SystemParams::wDeg}, {"i", &ebsim::SystemParams::iDeg},
      {"o", &ebsim::SystemParams::oDeg}, {"e", &ebsim::SystemParams::e},
      {"a", &ebsim::SystemParams::a},
  };
  for (const auto& field : fields)
    if (!Same(got.*field.field, expected.*field.field))
      Fail("preset '", name, "' starts with ", field.what, " = ", got.*field.field, ", not ",
           expected.*field.field);
}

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
    if (std::string(error.what()).find("'" + path + "'") == std::string::npos)
      Fail("error ", error.code(), " does not name the file: ", error.what());
    return 0;
  }
  for (const ebsim::Preset& preset : presets) {
    if (!ebsim::CheckPreset(preset).empty()) Fail("a preset that fails its check was read");
    const std::vector<std::string> keys = ebsim::PresetKeys(preset);
    PresetPlatform platform(keys);
    ebsim::Simulator& sim = ebsim::fuzz::FreshObject<ebsim::Simulator>();
    sim.AttachPlatform(platform);
    try {
      (void)ebsim::RunSimulator(sim);
      Fail("preset '", preset.name, "' ended the program or asked for a restart");
    } catch (const ebsim::ScriptEnded&) {
      CheckValues(preset.name, sim.params, EnteredValues(keys));
      // The values a challenge compares with are those the keys enter.
      CheckValues(preset.name, ebsim::PresetValues(preset), EnteredValues(keys));
    } catch (const EntryLeftOpen&) {
      Fail("preset '", preset.name, "' left an entry field open");
    }
  }
  return 0;
}
