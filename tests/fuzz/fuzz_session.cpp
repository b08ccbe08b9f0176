// Whole headless sessions over arbitrary key scripts, in the folder of the
// shipped data. Every byte of a case is one key, except that a byte 0 and the
// byte after it make one extended key, and the help key "a" is left out (the
// help runs a shell command in a terminal, far too slow for a fuzz case; the
// soak test restarts through it). A session must end when the keys run out or
// at the exit key, never in any other way.
//
// So that a case stays short whatever q it enters, the platform allows a
// budget of run steps per case; a run that would exceed it ends the case
// there (the keys after it are not played). The budget covers many runs at
// the default q of 50 and long runs at small q.
//
// Every case starts from the state a new session is in when it first waits
// for a key (see StartedSimulator); one simulator is set back to that state
// before each case rather than made and started anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "core/panel/command_loop.h"
#include "core/program_error.h"
#include "core/simulation/simulator.h"
#include "frontends/headless/headless_platform.h"
#include "fuzz_support.h"

namespace {

using ebsim::fuzz::Fail;

constexpr long long kRunStepsPerCase = 4000;

// Thrown when the case's run steps are used up: the case ends there.
struct StepBudgetUsed {};

class BudgetedPlatform : public ebsim::HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  void StepDone(long long step, long long steps) override {
    HeadlessPlatform::StepDone(step, steps);
    if (++stepsTaken_ >= kRunStepsPerCase) throw StepBudgetUsed{};
  }

 private:
  long long stepsTaken_ = 0;
};

[[nodiscard]] std::vector<std::string> Keys(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> keys;
  for (std::size_t at = 0; at < size; ++at) {
    const char c = static_cast<char>(data[at]);
    if (c == 'a') continue;
    if (c == '\0') {
      if (at + 1 == size) break;
      keys.push_back(std::string(1, '\0') + static_cast<char>(data[++at]));
    } else {
      keys.emplace_back(1, c);
    }
  }
  return keys;
}

// The simulator as every session is when it first waits for a key: the files
// of the data folder read, the layout drawn. Nothing of it depends on the
// keys, so it is made once per process, by the program's own start-up
// meeting an empty script. From there the command loop's next pass starts
// the same as its first (the viewport and world window reset, the pass
// finished again), so a case played from this state is the whole session of
// its keys.
[[nodiscard]] const ebsim::Simulator& StartedSimulator() {
  static const std::unique_ptr<const ebsim::Simulator> started = [] {
    auto sim = std::make_unique<ebsim::Simulator>();
    ebsim::HeadlessPlatform noKeys({});
    sim->AttachPlatform(noKeys);
    try {
      ebsim::StartUp(*sim);
      Fail("the start-up ended without a key");
    } catch (const ebsim::ScriptEnded&) {
    }
    sim->DetachPlatform();
    return std::unique_ptr<const ebsim::Simulator>(std::move(sim));
  }();
  return *started;
}

// The frame a few keys draw, played from the start or from `started`.
[[nodiscard]] ebsim::Framebuffer ProbeFrame(const ebsim::Simulator* started) {
  const std::vector<std::string> keys = {"R", ".", "2", "\r", "3", "i", "8", "0", "\r", "2"};
  const auto sim = std::make_unique<ebsim::Simulator>();
  if (started != nullptr) *sim = *started;
  ebsim::HeadlessPlatform platform(keys);
  sim->AttachPlatform(platform);
  try {
    if (started == nullptr)
      ebsim::StartUp(*sim);
    else
      (void)ebsim::CommandLoop(*sim);
  } catch (const ebsim::ScriptEnded&) {
  }
  return sim->graphics.pixels();
}

// Once per process: a session played from the started state draws what the
// same session draws from the start, so that a change of the start-up cannot
// make this harness play something else.
void CheckStartedSimulator() {
  static const bool checked = [] {
    if (ProbeFrame(nullptr) != ProbeFrame(&StartedSimulator()))
      Fail("a session from the started simulator draws another frame than from the start");
    return true;
  }();
  (void)checked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ebsim::fuzz::WorkingFolder inDataFolder(std::string(EBSIM_SOURCE_DIR) + "/data");
  CheckStartedSimulator();
  static const auto sim = std::make_unique<ebsim::Simulator>();
  *sim = StartedSimulator();
  BudgetedPlatform platform(Keys(data, size));
  sim->AttachPlatform(platform);
  try {
    // The rest of StartUp: the command loop, and after a restart all again.
    if (ebsim::CommandLoop(*sim) == ebsim::SimulatorEnding::kRestart) ebsim::StartUp(*sim);
  } catch (const ebsim::ScriptEnded&) {
  } catch (const StepBudgetUsed&) {
  } catch (const ebsim::ProgramError& error) {
    Fail("the session ended with error ", error.code(), ": ", error.what());
  }
  const ebsim::Framebuffer& pixels = sim->graphics.pixels();
  const unsigned above = ebsim::fuzz::PixelAbovePalette(pixels.data(), pixels.size());
  if (above != 0) Fail("a pixel holds ", above, ", not a palette index");
  return 0;
}
