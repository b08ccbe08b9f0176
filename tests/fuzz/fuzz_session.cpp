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
// Every case starts from a simulator as newly made; one simulator is set back
// to that state before each case rather than made anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_error.h"
#include "simulation/simulator.h"
#include "startup/start_up.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ebsim::fuzz::WorkingFolder inDataFolder(std::string(EBSIM_SOURCE_DIR) + "/data");
  ebsim::Simulator& sim = ebsim::fuzz::FreshObject<ebsim::Simulator>();
  BudgetedPlatform platform(Keys(data, size));
  sim.platformPtr = &platform;
  try {
    ebsim::StartUp(sim);  // returns at the exit key
  } catch (const ebsim::ScriptEnded&) {
  } catch (const StepBudgetUsed&) {
  } catch (const ebsim::ProgramError& error) {
    Fail("the session ended with error ", error.code(), ": ", error.what());
  }
  const ebsim::Framebuffer& pixels = sim.graphics.pixels();
  const unsigned above = ebsim::fuzz::PixelAbovePalette(pixels.data(), pixels.size());
  if (above != 0) Fail("a pixel holds ", above, ", not a palette index");
  return 0;
}
