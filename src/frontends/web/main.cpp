// The program in a web page: the page's address gives the language, a preset,
// a table of observations, a key script and the pacing; the program runs until
// "s", the page says so, and a key starts it again. Files of observations and
// presets chosen on the page come in between commands.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/key_script.h"
#include "app/observations.h"
#include "app/presets.h"
#include "app/session_ending.h"
#include "app/session_setup.h"
#include "app/start_up.h"
#include "app/text_pager.h"
#include "core/panel/observations_screen.h"
#include "core/program_error.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/run_table.h"
#include "core/simulation/simulator.h"
#include "frontends/web/page_parameters.h"
#include "frontends/web/web_platform.h"
#include "services/decimal_text.h"
#include "services/observed_columns.h"
#include "services/observed_file.h"

namespace ebsim {
namespace {

// Where the page's files are: the data folder with one folder per further
// language, and the console font.
constexpr const char* kPageDataFolder = "/ebsim/data";
constexpr const char* kPageFontPath = "/ebsim/console.psf";
// The page's own texts: in the data folder for the default language, in each
// further language's folder under the second name.
constexpr const char* kDefaultPageTextsFile = "page-en.txt";
constexpr const char* kPageTextsFile = "page.txt";
// The code of the default language in the page's address.
constexpr const char* kEnglish = "en";

// What the page's address asks for at the start: the keys of a preset (by
// name, "" for none), then those of a key script, and a shipped table of
// observations: nullopt for the preset's own (none without a preset or when
// the preset names none), "" for none (?observed=none).
struct StartScript {
  std::string preset;
  std::string challenge;  // ?challenge=: a preset whose values the class finds
  std::vector<std::string> keys;
  std::optional<std::string> observed;
};

// The value of ?observed= that asks for no table, not even the preset's.
constexpr const char* kNoObservations = "none";

// What the page's address sets besides the start script, once checked: the
// language folder (none for the default language) and the pace of the runs.
struct PageSettings {
  std::optional<std::string> language;
  double runSeconds = kDefaultRunSeconds;
  Screen screen = Screen::kRuns;  // ?screen=: the screen shown first
  std::optional<double> epoch;    // ?epoch=: the epoch of the observations
};

// The whole of the file at `path`, "" when it cannot be read.
[[nodiscard]] std::string FileText(const std::string& path) {
  return PageFileBytes(path).value_or("");
}

// The codes of the further languages the page carries: the folders of the
// data folder that hold a Config.ecl, in order.
[[nodiscard]] std::vector<std::string> PageLanguages() {
  std::vector<std::string> codes;
  // The folder is read with the system's calls, which cost the page far
  // less before its first frame than a directory_iterator.
  DIR* folder = opendir(kPageDataFolder);
  if (folder == nullptr) return codes;
  while (const dirent* entry = readdir(folder)) {
    const std::string code = entry->d_name;
    struct stat info {};
    if (IsPlainLanguageCode(code) &&
        stat((std::string(kPageDataFolder) + "/" + code + "/Config.ecl").c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
      codes.push_back(code);
  }
  closedir(folder);
  std::sort(codes.begin(), codes.end());
  return codes;
}

[[nodiscard]] std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// ?lang=: one of `languages`, whose folder the page's data are then read
// from; that folder, the data's own without it.
[[nodiscard]] std::string ReadLanguage(const std::vector<std::string>& languages,
                                       PageSettings& settings) {
  std::string folder = kPageDataFolder;
  // Without ?lang= the page starts in the browser's language where it has
  // it; ?lang=en is English whatever the browser prefers.
  const std::string language = PageParameter("lang");
  if (language.empty()) {
    settings.language = PreferredLanguage(BrowserLanguages(), languages);
    if (settings.language) folder += "/" + *settings.language;
  } else if (std::find(languages.begin(), languages.end(), language) != languages.end()) {
    settings.language = language;
    folder += "/" + language;
  } else if (language != kEnglish) {
    ShowPageParameterError("lang", language, Joined(languages) + ", " + kEnglish);
  }
  return folder;
}

// ?run-seconds=, ?screen= and ?epoch=, read as their options are.
void ReadSessionSettings(PageSettings& settings) {
  const std::string runSeconds = PageParameter("run-seconds");
  try {
    settings.runSeconds = PageRunSeconds(runSeconds);
  } catch (const UsageError&) {
    ShowPageParameterError("run-seconds", runSeconds, "");
  }
  if (const std::string screen = PageParameter("screen"); !screen.empty()) {
    if (screen == "observations")
      settings.screen = Screen::kObservations;
    else if (screen != "runs")
      ShowPageParameterError("screen", screen, "runs, observations");
  }
  if (const std::string epoch = PageParameter("epoch"); !epoch.empty()) {
    // Read as --epoch reads it.
    settings.epoch = ParseDecimal(epoch, DecimalMark::kPointOrComma);
    if (!settings.epoch) ShowPageParameterError("epoch", epoch, "");
  }
}

// The page has no files but its own: ?observed= names a shipped table, or
// none. One it does not have is told, and the page starts as without it.
void ReadObservedTable(StartScript& script) {
  const std::string observed = PageParameter("observed");
  if (observed == kNoObservations) {
    script.observed = "";
    return;
  }
  if (observed.empty()) return;
  std::vector<std::string> tables;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(kPageDataFolder) + "/observations", error))
    if (entry.path().extension() == ".csv") tables.push_back(entry.path().stem().string());
  std::sort(tables.begin(), tables.end());
  if (std::find(tables.begin(), tables.end(), observed) == tables.end())
    ShowPageParameterError("observed", observed, Joined(tables) + ", " + kNoObservations);
  else
    script.observed = observed;
}

// ?preset=: one of the presets of the language's `folder`; a presets file
// that cannot be read is told when the program starts.
void ReadPreset(const std::string& folder, StartScript& script) {
  script.preset = PageParameter("preset");
  if (script.preset.empty()) return;
  try {
    std::vector<std::string> names;
    for (const Preset& preset : ReadPresets(folder + "/" + kPresetsFileName))
      names.push_back(preset.name);
    if (std::find(names.begin(), names.end(), script.preset) == names.end()) {
      ShowPageParameterError("preset", script.preset, Joined(names));
      script.preset.clear();
    }
  } catch (const ProgramError&) {
    // The start of the program tells it, as for every start.
  } catch (const UsageError&) {
    // Likewise.
  }
}

// Reads the address's parameters into the script and the settings. One that
// cannot be used is told on the page, once, and left out: the program starts
// as without it. Also gives the page its texts and its languages.
void ReadAddress(StartScript& script, PageSettings& settings) {
  const std::vector<std::string> languages = PageLanguages();
  const std::string defaultTexts =
      FileText(std::string(kPageDataFolder) + "/" + kDefaultPageTextsFile);
  OfferPageLanguage("", defaultTexts);
  for (const std::string& code : languages)
    OfferPageLanguage(code,
                      FileText(std::string(kPageDataFolder) + "/" + code + "/" + kPageTextsFile));
  const std::string folder = ReadLanguage(languages, settings);
  ReadSessionSettings(settings);
  const std::string keys = PageParameter("keys");
  try {
    script.keys = PageKeys(keys);
  } catch (const KeyScriptError&) {
    ShowPageParameterError("keys", keys, "");
  }
  ReadObservedTable(script);
  script.challenge = PageParameter("challenge");
  ReadPreset(folder, script);
  // Last, so that the page tells what it could not use in its language.
  SetPageTexts(settings.language.value_or(""), defaultTexts,
               settings.language ? FileText(folder + "/" + kPageTextsFile) : "");
}

// Tells the page of every run that ends besides keeping its table, with the
// values it was drawn with.
class PageRunObserver final : public StepObserver {
 public:
  PageRunObserver(StepObserver& table, const Simulator& sim) : table_(table), sim_(sim) {}

  void RunStarted(int colour) override {
    table_.RunStarted(colour);
    colour_ = colour;
    const SystemParams& p = sim_.params;
    values_.clear();
    for (const float value : {p.r1, p.r2, p.l1, p.l2, p.t, p.e, p.wDeg, p.iDeg, p.oDeg})
      values_.push_back(TableNumber(value));
  }
  void StepDrawn(long long step, const StepValues& values) override {
    table_.StepDrawn(step, values);
  }
  void RunEnded() override {
    table_.RunEnded();
    ShowPageRun(sim_.runsStarted, colour_, values_);
  }

 private:
  StepObserver& table_;
  const Simulator& sim_;
  int colour_ = 0;
  std::vector<std::string> values_;
};

// The keys typed at the start, from the data folder chosen: the preset's
// first, then the script's; and the table of observations, the preset's own
// when the address names none, as its button loads it. A UsageError for a
// preset the folder lacks.
[[nodiscard]] std::vector<std::string> StartKeys(StartScript& script) {
  if (script.preset.empty()) return std::move(script.keys);
  const Preset preset = NamedPreset(script.preset);
  if (!script.observed) script.observed = preset.observed;
  std::vector<std::string> keys = PresetKeys(preset);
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
// file (`band` as --band, `columns` as --columns) and folded on their own
// epoch, else on their default one.
[[nodiscard]] ObservedLight ObservationsOfFile(const std::string& bytes, const std::string& name,
                                               const std::string& band,
                                               const ObservedColumns& columns = {}) {
  return FoldedObservations(ReadObservedBytes(bytes, name, band, columns), std::nullopt,
                            std::nullopt, /*shippedTable=*/false);
}

// The observations under the runs, as far as the page's requests go: the name
// of a file the person gave, "" when none was given or a preset's table has
// replaced it since; and the file given last whose columns the page offers
// to choose, loaded or not ("" and none when it offers none).
struct PageObservations {
  std::string givenFile;
  std::string offeredFile;
  std::string offeredBytes;
};

// Takes the page's choice of columns away.
void OfferNoColumns(PageObservations& shown) {
  shown.offeredFile.clear();
  shown.offeredBytes.clear();
  OfferPageColumns("", nullptr);
}

// A file given on the page, read as --observed reads it; its columns and
// bands are offered to be chosen, also when the reader cannot choose them
// itself (a file that holds no table offers none). A file that cannot be
// used leaves the observations as they were.
[[nodiscard]] PageAnswer GiveFile(Simulator& sim, PageObservations& shown,
                                  const PageRequest& request, const std::string& band) {
  std::optional<ObservedColumnChoice> choice;
  try {
    choice = ObservedFileColumns(request.bytes, request.name);
    shown.offeredFile = request.name;
    shown.offeredBytes = request.bytes;
  } catch (...) {
    OfferNoColumns(shown);
  }
  try {
    sim.observed = ObservationsOfFile(request.bytes, request.name, band);
  } catch (...) {
    std::string reason = ReasonOf(std::current_exception());
    if (!choice) return {reason, {}};
    // The reader says how the command line chooses columns; the page
    // offers them beside its buttons.
    if (const std::size_t hint = reason.find(kChooseColumnsHint); hint != std::string::npos)
      reason.replace(hint, kChooseColumnsHint.size(), "choose them beside the buttons");
    OfferPageColumns(request.name, &*choice);
    return {reason, {}};
  }
  shown.givenFile = request.name;
  ShowPageObservations(request.name, /*shipped=*/false);
  // The band chosen by ?band= shows as the one chosen.
  if (choice && !choice->bands.empty()) choice->band = sim.observed->curve.band;
  if (choice) OfferPageColumns(request.name, &*choice);
  return {ObservationsLoadedText(*sim.observed, sim.screenTexts), {}};
}

// The file offered read again with the columns and band chosen on the page,
// as --columns TIME,FLUX[,ERROR] and --band read it; without an error column
// when none is chosen. Columns that cannot be used leave the observations as
// they were.
[[nodiscard]] PageAnswer ChooseColumns(Simulator& sim, PageObservations& shown,
                                       const PageRequest& request) {
  if (shown.offeredFile.empty()) return {"no file is given whose columns could be chosen", {}};
  const std::string text =
      request.time + "," + request.flux + (request.error.empty() ? "" : "," + request.error);
  std::optional<ObservedColumns> columns = ParseObservedColumns(text);
  if (!columns || !IsColumnNumber(request.time) || !IsColumnNumber(request.flux) ||
      !(request.error.empty() || IsColumnNumber(request.error)))
    return {"the columns " + text + " of " + shown.offeredFile +
                " cannot be used: the time, the flux and the error must be different columns; " +
                "the observations stay as they were",
            {}};
  columns->without_error = request.error.empty();
  try {
    sim.observed =
        ObservationsOfFile(shown.offeredBytes, shown.offeredFile, request.band, *columns);
  } catch (...) {
    return {ReasonOf(std::current_exception()) + "; the observations stay as they were", {}};
  }
  shown.givenFile = shown.offeredFile;
  ShowPageObservations(shown.offeredFile, /*shipped=*/false);
  return {ObservationsLoadedText(*sim.observed, sim.screenTexts), {}};
}

// A preset chosen on the page: its keys, and its table of observations in
// place of the observations before, or none when it names no table (those of
// another star would only mislead). A file the person gave is kept instead:
// the preset's values are typed and its table is not loaded, and the answer
// says so.
[[nodiscard]] PageAnswer ChoosePreset(Simulator& sim, PageObservations& shown,
                                      const std::string& name, const std::string& band) {
  const Preset preset = NamedPreset(name);
  PageAnswer answer{"", PresetKeys(preset)};
  if (!shown.givenFile.empty() && sim.observed) {
    answer.text = "the values of " + preset.name + " are typed; the observations of " +
                  shown.givenFile + " stay under the runs" +
                  (preset.observed.empty() ? "" : ", not the table " + preset.observed);
    return answer;
  }
  shown.givenFile.clear();
  sim.observed.reset();
  ShowPageObservations("", /*shipped=*/false);
  OfferNoColumns(shown);
  if (preset.observed.empty()) {
    answer.text = "the preset " + preset.name + " has no table of observations";
    return answer;
  }
  try {
    sim.observed = LoadObservations(preset.observed, band, std::nullopt, PresetPeriod(preset));
    ShowPageObservations(preset.observed, /*shipped=*/true);
    answer.text = ObservationsLoadedText(*sim.observed, sim.screenTexts);
  } catch (...) {
    answer.text = ReasonOf(std::current_exception());
  }
  return answer;
}

// What the program makes of a request of the page. A file that cannot be
// used is told and leaves the observations loaded before, as in the window.
[[nodiscard]] PageAnswer AnswerRequest(Simulator& sim, PageObservations& shown,
                                       const PageRequest& request, const std::string& band) {
  try {
    if (request.kind == PageRequest::Kind::kPreset)
      return ChoosePreset(sim, shown, request.name, band);
    if (request.kind == PageRequest::Kind::kColumns) return ChooseColumns(sim, shown, request);
    return GiveFile(sim, shown, request, band);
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
    for (const Preset& preset : ReadPresets(ProgramPresetPlaces()))
      offered.push_back({preset.name, preset.description});
  } catch (...) {
    offered.clear();
    reason = ReasonOf(std::current_exception());
  }
  OfferPagePresets(offered);
  return reason;
}

// One run of the program, from reading the files to the exit key or a failure.
[[nodiscard]] Ending RunProgram(Simulator& sim, const BitmapFont& font, StartScript script,
                                const PageSettings& settings) {
  PageObservations shown;  // before the platform, whose requests change it
  std::unique_ptr<WebPlatform> platform;
  return RunGuarded([&] {
    ShowPageObservations("", /*shipped=*/false);
    OfferNoColumns(shown);
    ChangeToFolder(ChooseDataFolder(kPageDataFolder, settings.language, kPageDataFolder).string());
    std::vector<std::string> messages;
    if (std::string reason = OfferPresets(); !reason.empty()) messages.push_back(std::move(reason));
    const std::string band = PageParameter("band");
    std::vector<std::string> keys = StartKeys(script);
    std::string observed = script.observed.value_or("");
    ObservationsStart observations;
    observations.screen = settings.screen;
    if (!script.challenge.empty()) {
      // Its observations and period, not its values.
      try {
        const Preset preset = NamedPreset(script.challenge);
        if (!preset.observed.empty()) {
          std::vector<std::string> start = ChallengeKeys(preset);
          keys.insert(keys.begin(), start.begin(), start.end());
          observed = preset.observed;
          observations.challenge = Challenge{preset.name, PresetValues(preset), true, {}, {}};
        } else {
          messages.push_back("the preset " + preset.name + " has no table for a challenge");
        }
      } catch (...) {
        messages.push_back(ReasonOf(std::current_exception()));
      }
    }
    if (!observed.empty()) {
      try {
        observations.observed = LoadObservations(observed, band, settings.epoch);
        ShowPageObservations(observed, /*shipped=*/true);
        messages.push_back(ObservationsLoadedText(*observations.observed, ReadScreenTexts()));
      } catch (...) {
        messages.push_back(ReasonOf(std::current_exception()));
      }
    }
    std::string message;
    for (const std::string& each : messages) message += (message.empty() ? "" : "\n") + each;
    ShowPageMessage(message);
    PageRequested requested = [&sim, &shown, band](const PageRequest& request) {
      return AnswerRequest(sim, shown, request, band);
    };
    StartObservations(sim, std::move(observations));
    platform = std::make_unique<WebPlatform>(sim.graphics.pixels(), std::move(keys),
                                             settings.runSeconds, font, std::move(requested));
    SessionPlatform running(sim, *platform);
    running.Run();
    platform->RestoreDisplay();
  });
}

// What the page shows at the end, in the console font from the top-left corner.
void ShowEnding(Graphics& graphics, const BitmapFont& font, const Ending& ending) {
  graphics.ResetViewport();
  graphics.ResetWorldWindow();
  graphics.ClearScreen();
  std::string text = ending.message.empty() ? "ebsim has ended." : "ebsim: " + ending.message;
  text += "\n\nPress a key to start ebsim again.\n";
  PageText(text, font, graphics, PagerHost{[] { return WaitForPageKey()[0]; }});
}

int PageMain() {
  StartScript script;
  PageSettings settings;
  ReadAddress(script, settings);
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
    const std::unique_ptr<Simulator> sim = NewSimulator();
    PageRunObserver observer(table, *sim);
    sim->stepObserver = &observer;
    const Ending ending = RunProgram(*sim, *font, std::move(script), settings);
    script = {};
    ShowEnding(sim->graphics, *font, ending);
    ShowOnPage(sim->graphics.pixels());
    SetPageState(PageState::kEnded, ending.status);
    (void)WaitForPageKey();
  }
}

}  // namespace
}  // namespace ebsim

int main() { return ebsim::PageMain(); }
