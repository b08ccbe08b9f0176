// The program in a web page: the page's address gives the language, a preset,
// a table of observations, a key script and the pacing; the program runs until
// "s", the page says so, and a key starts it again. Files of observations and
// presets chosen on the page come in between commands.

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/program_error.h"
#include "platform/text_pager.h"
#include "platform/web/page_parameters.h"
#include "platform/web/web_platform.h"
#include "services/observed_file.h"
#include "simulation/observed_fold.h"
#include "simulation/simulator.h"
#include "startup/command_line.h"
#include "startup/data_folder.h"
#include "startup/observations.h"
#include "startup/presets.h"
#include "startup/start_up.h"

namespace ebsim {
namespace {

// Where the page's files are: the data folder with one folder per further
// language, and the console font.
constexpr const char* kPageDataFolder = "/ebsim/data";
constexpr const char* kPageFontPath = "/ebsim/console.psf";

constexpr int kUsageStatus = 2;
constexpr int kInternalFaultStatus = 70;

struct Ending {
  int status = 0;
  std::string message;  // "ebsim: ..." for a failure, "" for the exit key
};

// What the page's address asks for at the start: the keys of a preset (by
// name, "" for none), then those of a key script, and a shipped table of
// observations ("" for none).
struct StartScript {
  std::string preset;
  std::vector<std::string> keys;
  std::string observed;
};

// The keys typed at the start, from the data folder chosen: the preset's
// first, then the script's. A UsageError for a preset the folder lacks.
[[nodiscard]] std::vector<std::string> StartKeys(StartScript& script) {
  if (script.preset.empty()) return std::move(script.keys);
  std::vector<std::string> keys = NamedPresetKeys(script.preset);
  keys.insert(keys.end(), std::make_move_iterator(script.keys.begin()),
              std::make_move_iterator(script.keys.end()));
  return keys;
}

// What the page says of a failure it tells and runs on: observations or
// presets that cannot be used end nothing in the page. Any other failure is
// thrown on.
[[nodiscard]] std::string ReasonOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ProgramError& error) {
    return error.what();
  } catch (const UsageError& error) {
    return error.what();
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
}

// The observations of a file given on the page, read as --observed reads a
// file (`band` as --band) and folded on their default epoch.
[[nodiscard]] ObservedLight ObservationsOfFile(const PageRequest& request,
                                               const std::string& band) {
  ObservedLight light;
  light.curve = ReadObservedBytes(request.bytes, request.name, band);
  light.epoch_days = DefaultEpoch(light.curve);
  return light;
}

// A preset chosen on the page: its keys, and its table of observations in
// place of the observations before, or none when it names no table (those of
// another star would only mislead).
[[nodiscard]] PageAnswer ChoosePreset(Simulator& sim, const std::string& name,
                                      const std::string& band) {
  const Preset preset = NamedPreset(name);
  PageAnswer answer{"", PresetKeys(preset)};
  sim.observed.reset();
  if (preset.observed.empty()) {
    answer.text = "the preset " + preset.name + " has no table of observations";
    return answer;
  }
  try {
    sim.observed = LoadObservations(preset.observed, band, std::nullopt);
    answer.text = ObservationsLoadedText(*sim.observed);
  } catch (...) {
    answer.text = ReasonOf(std::current_exception());
  }
  return answer;
}

// What the program makes of a request of the page. A file that cannot be
// used is told and leaves the observations loaded before, as in the window.
[[nodiscard]] PageAnswer AnswerRequest(Simulator& sim, const PageRequest& request,
                                       const std::string& band) {
  try {
    if (request.kind == PageRequest::Kind::kPreset) return ChoosePreset(sim, request.name, band);
    sim.observed = ObservationsOfFile(request, band);
    return {ObservationsLoadedText(*sim.observed), {}};
  } catch (...) {
    return {ReasonOf(std::current_exception()), {}};
  }
}

// Offers the presets of the data folder chosen (the current folder) on the
// page; gives why there are none when the presets file cannot be read, else "".
[[nodiscard]] std::string OfferPresets() {
  std::vector<PagePreset> offered;
  std::string reason;
  try {
    for (const Preset& preset : ReadPresets(kPresetsFileName))
      offered.push_back({preset.name, preset.description});
  } catch (...) {
    offered.clear();
    reason = ReasonOf(std::current_exception());
  }
  OfferPagePresets(offered);
  return reason;
}

// One run of the program, from reading the files to the exit key or a failure.
[[nodiscard]] Ending RunProgram(Simulator& sim, const BitmapFont& font, StartScript script) {
  std::unique_ptr<WebPlatform> platform;
  Ending ending;
  try {
    const auto folder =
        ChooseDataFolder(kPageDataFolder, PageLanguage(PageParameter("lang")), kPageDataFolder);
    if (chdir(folder.c_str()) != 0)
      throw ProgramError(kPathNotFound, "cannot change to the folder '" + folder.string() + "'");
    std::vector<std::string> messages;
    if (std::string reason = OfferPresets(); !reason.empty()) messages.push_back(std::move(reason));
    const std::string band = PageParameter("band");
    std::vector<std::string> keys = StartKeys(script);
    if (!script.observed.empty()) {
      try {
        sim.observed = LoadObservations(script.observed, band, std::nullopt);
        messages.push_back(ObservationsLoadedText(*sim.observed));
      } catch (...) {
        messages.push_back(ReasonOf(std::current_exception()));
      }
    }
    std::string message;
    for (const std::string& each : messages) message += (message.empty() ? "" : "\n") + each;
    ShowPageMessage(message);
    PageRequested requested = [&sim, band](const PageRequest& request) {
      return AnswerRequest(sim, request, band);
    };
    platform = std::make_unique<WebPlatform>(sim.graphics.pixels(), std::move(keys),
                                             PageRunSeconds(PageParameter("run-seconds")), font,
                                             std::move(requested));
    sim.platformPtr = platform.get();
    StartUp(sim);
    platform->RestoreDisplay();
  } catch (const ProgramError& error) {
    ending = {error.code(), "ebsim: error " + std::to_string(error.code()) + ": " + error.what()};
  } catch (const UsageError& error) {
    ending = {kUsageStatus, std::string("ebsim: ") + error.what()};
  } catch (const std::bad_alloc&) {
    ending = {kOutOfMemory, "ebsim: error 7: out of memory"};
  } catch (const std::exception& error) {
    ending = {kInternalFaultStatus, std::string("ebsim: internal fault: ") + error.what()};
  }
  sim.platformPtr = nullptr;
  return ending;
}

// What the page shows at the end, in the console font from the top-left corner.
void ShowEnding(Graphics& graphics, const BitmapFont& font, const Ending& ending) {
  graphics.ResetViewport();
  graphics.ResetWorldWindow();
  graphics.ClearScreen();
  std::string text = ending.message.empty() ? "ebsim has ended." : ending.message;
  text += "\n\nPress a key to start ebsim again.\n";
  PageText(text, font, graphics, PagerHost{[] { return WaitForPageKey()[0]; }});
}

int PageMain() {
  StartScript script;
  std::optional<Ending> scriptError;
  try {
    script.preset = PageParameter("preset");
    script.keys = PageKeys(PageParameter("keys"));
    script.observed = PageParameter("observed");
  } catch (const KeyScriptError& error) {
    scriptError = Ending{kUsageStatus, std::string("ebsim: keys: ") + error.what()};
  }
  std::optional<BitmapFont> font;
  try {
    font = LoadPageFont(kPageFontPath);
  } catch (const ProgramError& error) {
    // Without its font the page can only say so in its status.
    SetPageState(PageState::kEnded, error.code());
    return error.code();
  }
  // The table of the page's runs, counted over every start of the program.
  KeptRunTable table;
  OfferPageRuns(table);
  for (;;) {
    SetPageState(PageState::kBusy);
    // The framebuffer is large; the one state object lives on the heap.
    const auto sim = std::make_unique<Simulator>();
    sim->stepObserver = &table;
    const Ending ending = scriptError ? *scriptError : RunProgram(*sim, *font, std::move(script));
    script = {};
    scriptError.reset();
    ShowEnding(sim->graphics, *font, ending);
    ShowOnPage(sim->graphics.pixels());
    SetPageState(PageState::kEnded, ending.status);
    (void)WaitForPageKey();
  }
}

}  // namespace
}  // namespace ebsim

int main() { return ebsim::PageMain(); }
