#include "startup/start_up.h"

#include <array>
#include <string>

#include "panel/run_simulator.h"
#include "platform/text_file.h"

namespace ebsim {
namespace {

constexpr int kFileNumber = 1;

}  // namespace

// Both files are read completely before anything in sim changes, so a file
// that ends too early leaves the texts of the last start in place.
void ReadStartupFiles(Simulator& sim) {
  TextFiles files;
  files.OpenTextFile(kFileNumber, kConfigFileName);
  const std::string textsFileName = files.ReadTextField(kFileNumber);
  const std::string helpFileName = files.ReadTextField(kFileNumber);
  files.CloseAllFiles();

  files.OpenTextFile(kFileNumber, textsFileName);
  std::array<std::string, 9> captions;
  for (std::string& caption : captions) caption = files.ReadTextField(kFileNumber);
  files.CloseAllFiles();

  sim.texts.entries = captions;
  sim.helpFileName = helpFileName;
}

// A loop, not a recursion: each restart leaves nothing of the call before it.
void StartUp(Simulator& sim) {
  for (;;) {
    ReadStartupFiles(sim);
    if (RunSimulator(sim) == SimulatorEnding::kExit) return;
  }
}

}  // namespace ebsim
