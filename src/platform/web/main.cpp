// The program in a web page: the page's address gives the language, a key
// script and the pacing; the program runs until "s", the page says so, and a
// key starts it again.

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/program_error.h"
#include "platform/text_pager.h"
#include "platform/web/web_platform.h"
#include "simulation/simulator.h"
#include "startup/command_line.h"
#include "startup/data_folder.h"
#include "startup/start_up.h"

namespace ebsim {
namespace {

// Where the page's files are: the data folder with one folder per further
// language, and the console font.
constexpr const char* kPageDataFolder = "/ebsim/data";
constexpr const char* kPageFontPath = "/ebsim/console.psf";

constexpr double kDefaultRunSeconds = 4.0;
constexpr double kMostRunSeconds = 3600.0;
constexpr int kUsageStatus = 2;
constexpr int kInternalFaultStatus = 70;

struct Ending {
  int status = 0;
  std::string message;  // "ebsim: ..." for a failure, "" for the exit key
};

[[nodiscard]] double RunSeconds(const std::string& text) {
  if (text.empty()) return kDefaultRunSeconds;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kMostRunSeconds)
    throw UsageError("run-seconds needs a number of seconds from 0 to 3600, not '" + text + "'");
  return seconds;
}

// One run of the program, from reading the files to the exit key or a failure.
[[nodiscard]] Ending RunProgram(Simulator& sim, const BitmapFont& font,
                                std::vector<std::string> scriptKeys) {
  std::unique_ptr<WebPlatform> platform;
  Ending ending;
  try {
    const std::string language = PageParameter("lang");
    const auto folder = ChooseDataFolder(
        kPageDataFolder, language.empty() ? std::nullopt : std::optional<std::string>(language),
        kPageDataFolder);
    if (chdir(folder.c_str()) != 0)
      throw ProgramError(kPathNotFound, "cannot change to the folder '" + folder.string() + "'");
    platform = std::make_unique<WebPlatform>(sim.graphics.pixels(), std::move(scriptKeys),
                                             RunSeconds(PageParameter("run-seconds")), font);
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
  std::vector<std::string> scriptKeys;
  std::optional<Ending> scriptError;
  try {
    scriptKeys = ParseKeyScript(PageParameter("keys"));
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
  for (;;) {
    SetPageState(PageState::kBusy);
    // The framebuffer is large; the one state object lives on the heap.
    const auto sim = std::make_unique<Simulator>();
    const Ending ending =
        scriptError ? *scriptError : RunProgram(*sim, *font, std::move(scriptKeys));
    scriptKeys.clear();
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
