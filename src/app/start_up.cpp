#include "app/start_up.h"

#include <sys/stat.h>

#include <array>
#include <string>
#include <utility>

#include "core/panel/run_simulator.h"
#include "core/program_error.h"
#include "core/text/printable_text.h"
#include "services/named_texts.h"
#include "services/text_file.h"

namespace ebsim {
namespace {

// The pager would wait for ever on a FIFO and page a device without end: a
// help file that exists must be a file. A missing one is the pager's to tell.
void RefuseUnusualHelpFile(const std::string& helpFileName) {
  struct stat info {};
  if (stat(helpFileName.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
  throw ProgramError(kFileNotFound, "cannot open the help file " + ShownName(helpFileName) +
                                        ": it is " + KindOfFile(info.st_mode) + ", not a file");
}

}  // namespace

// Both files are read completely before anything in sim changes, so a file
// that ends too early leaves the texts of the last start in place.
ScreenTexts ReadScreenTexts() {
  ScreenTexts texts;
  if (const auto named = ReadNamedTextsFile(kScreenTextsFileName))
    for (const auto& [name, text] : *named) texts.Set(name, text);
  return texts;
}

void ReadStartupFiles(Simulator& sim) {
  TextFiles files;
  files.OpenDataFile(kConfigFileName);
  const std::string textsFileName = files.ReadTextField();
  const std::string helpFileName = files.ReadTextField();
  files.Close();

  files.OpenDataFile(textsFileName);
  std::array<std::string, 9> captions;
  for (std::string& caption : captions) caption = files.ReadTextField();
  files.Close();

  RefuseUnusualHelpFile(helpFileName);
  sim.texts.entries = captions;
  sim.screenTexts = ReadScreenTexts();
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
