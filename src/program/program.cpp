#include "program/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/program_error.h"
#include "core/text/printable_text.h"
#include "frontends/headless/headless_platform.h"
#include "services/observed_file.h"
#include "services/png_file.h"
#include "services/stop_signal.h"
#include "services/text_file.h"
#if EBSIM_WINDOW
#include "program/window_platform.h"
#endif
#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/export_file.h"
#include "app/file_overlap.h"
#include "app/observations.h"
#include "app/presets.h"
#include "app/session_ending.h"
#include "app/session_setup.h"
#include "app/start_up.h"
#include "core/simulation/simulator.h"

namespace ebsim {
namespace {

// Takes the memory held back for the end of a session again, once a load
// that ran out of it has given back what it took.
void HoldBackReserve();

// Where "-" as an output writes.
constexpr const char* kStandardOutputPath = "/dev/stdout";

// Messages may carry bytes from data files: shown with \xNN for control bytes.
void PrintMessage(const std::string& message) {
  std::fprintf(stderr, "ebsim: %s\n", PrintableText(message, LineEnds::kKept).c_str());
}

// What a session starts with: the keys typed at the start (the preset's
// first, then the script's) and the preset's table of observations.
struct SessionStart {
  std::vector<std::string> keys;
  std::string presetTable;
  std::optional<double> presetPeriod;  // the t the preset types, to carry an epoch by
  std::optional<Challenge> challenge;  // --challenge: the preset's published values
};

[[nodiscard]] SessionStart StartOfSession(const CommandLine& commandLine) {
  SessionStart start;
  if (commandLine.challenge) {
    const Preset preset = NamedPreset(*commandLine.challenge);
    if (preset.observed.empty())
      throw UsageError("the preset '" + preset.name +
                       "' names no table of observations to make a challenge of");
    start.keys = ChallengeKeys(preset);
    start.presetTable = preset.observed;
    start.presetPeriod = PresetPeriod(preset);
    start.challenge = Challenge{preset.name, PresetValues(preset), !commandLine.noFit, {}, {}};
  }
  if (commandLine.preset) {
    const Preset preset = NamedPreset(*commandLine.preset);
    start.keys = PresetKeys(preset);
    start.presetTable = preset.observed;
    start.presetPeriod = PresetPeriod(preset);
  }
  // The analysis asked for runs through its own keys, after the preset's
  // values and before the keys of the script: the period found is taken as t.
  if (commandLine.periodSearch) start.keys.insert(start.keys.end(), {"p", "P"});
  if (commandLine.minima) start.keys.emplace_back("m");
  for (std::string& key : ScriptedKeys(commandLine)) start.keys.push_back(std::move(key));
  return start;
}

// The window's platform; the headless one is made by the session, which
// puts its log in place.
[[nodiscard]] std::unique_ptr<Platform> MakePlatform(const CommandLine& commandLine,
                                                     std::vector<std::string> keys,
                                                     std::optional<double> presetPeriod,
                                                     Simulator& sim) {
#if EBSIM_WINDOW
  // A file dropped on the window is taken as --observed; one that cannot be
  // used is told in the title and leaves what was loaded before.
  FileDropped dropped = [&sim, band = commandLine.band, presetPeriod,
                         columns = commandLine.columns](const std::string& path) -> std::string {
    try {
      sim.observed = LoadObservations(path, band, std::nullopt, presetPeriod, columns);
      return ObservationsLoadedText(*sim.observed, sim.screenTexts);
    } catch (const std::bad_alloc&) {
      // What was read is freed by now; the memory held back for the end of
      // the session is taken again, and the session goes on.
      HoldBackReserve();
      return "cannot load '" + path + "': out of memory";
    } catch (const std::exception& error) {
      return error.what();
    }
  };
  return OpenWindowPlatform(sim.graphics.pixels(), commandLine.window, std::move(keys),
                            std::move(dropped), PrintMessage, &sim.screenTexts);
#else
  static_cast<void>(commandLine);
  static_cast<void>(keys);
  static_cast<void>(sim);
  static_cast<void>(presetPeriod);
  throw ProgramError(kInvalidArgument, "this build has no window: start it with --headless");
#endif
}

// Changes to -C DIR and then to the data folder of --lang; the files the user
// named are made absolute first, so that they stay where the user meant them.
void EnterDataFolder(CommandLine& commandLine) {
  if (!commandLine.directory.empty()) ChangeToFolder(commandLine.directory);
  // "-" is standard output, as for every tool here; a PNG is not for a terminal.
  for (std::string* path : {&commandLine.screenshotPath, &commandLine.logPath,
                            &commandLine.exportPath, &commandLine.exportObservedPath})
    if (*path == "-") *path = kStandardOutputPath;
  if (commandLine.screenshotPath == kStandardOutputPath && isatty(STDOUT_FILENO) == 1)
    throw UsageError(
        "--screenshot -: a PNG file is not written to a terminal; send standard output to a "
        "file or a pipe");
  // A plain name is a shipped table; a file of that name here is said, so
  // that it is not taken for the table, nor the table for it, unawares.
  if (commandLine.observed && NamesShippedTable(*commandLine.observed)) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(*commandLine.observed, error)))
      commandLine.observedLocalFile = *commandLine.observed;
  }
  for (std::string* path :
       {&commandLine.screenshotPath, &commandLine.logPath, &commandLine.keysFile,
        &commandLine.exportPath, &commandLine.exportObservedPath})
    if (!path->empty() && *path != "-") *path = std::filesystem::absolute(*path).string();
  // A shipped table's name stays a name: it is looked up in the data folder.
  if (commandLine.observed && !commandLine.observed->empty() &&
      !NamesShippedTable(*commandLine.observed))
    commandLine.observed = std::filesystem::absolute(*commandLine.observed).string();
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path data =
      ChooseDataFolder(here, commandLine.language, InstalledDataFolder());
  if (data != here) ChangeToFolder(data.string());
}

// The names Config.ecl gives for the texts and the help file, as far as it
// can be read; the start-up reports a Config.ecl that cannot.
[[nodiscard]] std::vector<std::string> ConfiguredFileNames() {
  std::vector<std::string> names;
  try {
    TextFiles files;
    files.OpenDataFile(kConfigFileName);
    names.push_back(files.ReadTextField());
    names.push_back(files.ReadTextField());
  } catch (const ProgramError&) {
  }
  return names;
}

// Every file the session reads; called in the data folder, so that the names
// of Config.ecl are taken from where the start-up takes them.
[[nodiscard]] std::vector<NamedFile> SessionInputs(const CommandLine& commandLine,
                                                   const std::string& presetTable) {
  std::vector<NamedFile> inputs = {
      {"the key script of --keys-file", commandLine.keysFile == "-" ? "" : commandLine.keysFile},
      {"the configuration", kConfigFileName},
  };
  const std::vector<std::string> configured = ConfiguredFileNames();
  const char* const roles[] = {"the texts file", "the help file"};
  for (std::size_t k = 0; k < configured.size(); ++k) inputs.push_back({roles[k], configured[k]});
  // The presets are read whenever a preset is asked for, and in every later
  // session: none is ever written over.
  inputs.push_back({"the screens' texts", kScreenTextsFileName});
  inputs.push_back({"the presets file", kPresetsFileName});
  inputs.push_back({"the user's presets file", UserPresetsFile().string()});
  if (commandLine.observed) {
    const std::string observed =
        commandLine.observed->empty() ? presetTable : *commandLine.observed;
    // A shipped table that is not there is reported when it is read.
    try {
      if (!observed.empty())
        inputs.push_back(
            {"the observations of --observed",
             NamesShippedTable(observed) ? ShippedObservationsFile(observed).string() : observed});
    } catch (const ProgramError&) {
    }
  }
  return inputs;
}

// The observations of the command line. A plain name that is also a file
// of the working folder is said: where there is no such shipped table, the
// error asks whether the file was meant; where there is, a note names both.
[[nodiscard]] std::optional<ObservedLight> Observations(const CommandLine& commandLine,
                                                        const SessionStart& start) {
  const std::string& local = commandLine.observedLocalFile;
  std::optional<ObservedLight> observed;
  try {
    observed = CommandLineObservations(commandLine, start.presetTable, start.presetPeriod);
  } catch (const ProgramError& error) {
    if (local.empty() || error.code() != kFileNotFound) throw;
    throw ProgramError(error.code(),
                       std::string(error.what()) + "; did you mean the file ./" + local + "?");
  }
  if (!local.empty())
    PrintMessage("note: --observed " + local + " is the shipped table; the file of that name " +
                 "here is --observed ./" + local);
  return observed;
}

// Every file the session writes.
[[nodiscard]] std::vector<NamedFile> SessionOutputs(const CommandLine& commandLine) {
  return {
      {"--export", commandLine.exportPath},
      {"--screenshot", commandLine.screenshotPath},
      {"--log", commandLine.logPath},
      {"--export-observed", commandLine.exportObservedPath},
  };
}

// The folders whose files the program reads: the data folders (the one
// chosen, the data it lies in when it is a language's, the installed one),
// each as far as it holds a Config.ecl, and the school's presets.
[[nodiscard]] std::vector<GuardedFolder> ProgramFolders() {
  const std::filesystem::path here = std::filesystem::current_path();
  std::vector<GuardedFolder> folders;
  for (const std::filesystem::path& folder : {here, here.parent_path(), InstalledDataFolder()}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / kConfigFileName, error))
      folders.push_back({"the data folder", folder.string()});
  }
  folders.push_back({"the school's presets", SchoolPresetsFolder().string(), true});
  return folders;
}

// Refuses outputs over the session's inputs, over the program's own files
// and over one another (UsageError naming both).
void RefuseOutputsOverInputs(const CommandLine& commandLine, const SessionStart& start) {
  const std::vector<NamedFile> outputs = SessionOutputs(commandLine);
  RefuseOverlappingFiles(SessionInputs(commandLine, start.presetTable), outputs);
  RefuseOutputsInFolders(ProgramFolders(), outputs);
}

// Runs `step`, turning every way it can end into an Ending. A usage error
// found late (a key script file with a bad escape) ends like a bad option.
template <typename Step>
[[nodiscard]] Ending Guarded(Step&& step) {
  Ending ending = RunGuarded(std::forward<Step>(step));
  if (ending.status == kUsageStatus) ending.message += "\n" + UsageText();
  return ending;
}

// The endings of a session's steps as one: the status of the first that
// failed, and every message, each on its own line.
[[nodiscard]] Ending FirstFailure(const std::vector<Ending>& endings) {
  Ending result;
  for (const Ending& each : endings) {
    if (each.message.empty()) continue;
    if (result.status == 0) result.status = each.status;
    result.message += (result.message.empty() ? "" : "\nebsim: ") + each.message;
  }
  return result;
}

// The platform the session runs on: the headless one (`headless` then points
// at it, for its log) or the window's.
[[nodiscard]] std::unique_ptr<Platform> SessionPlatformFor(const CommandLine& commandLine,
                                                           SessionStart& start, Simulator& sim,
                                                           HeadlessPlatform*& headless) {
  if (!commandLine.headless)
    return MakePlatform(commandLine, std::move(start.keys), start.presetPeriod, sim);
  auto made = std::make_unique<HeadlessPlatform>(std::move(start.keys), commandLine.logPath);
  headless = made.get();
  return made;
}

// Runs the session on its platform and ends it: the display is put back and
// the screenshot written whatever the ending was; the table and the log are
// put in place only when everything before went well. The first failure
// decides the status.
[[nodiscard]] Ending RunSession(CommandLine commandLine, Simulator& sim) {
  std::unique_ptr<Platform> platform;
  std::optional<SessionPlatform> running;  // the simulator's platform until the end
  HeadlessPlatform* headless = nullptr;    // the platform, when it is the headless one
  std::unique_ptr<ExportFile> exportFile;
  std::unique_ptr<RunTable> table;
  Ending ending = Guarded([&] {
    EnterDataFolder(commandLine);
    // Bad keys, an unknown preset or unusable observations end the program
    // before any file is made.
    SessionStart start = StartOfSession(commandLine);
    // A challenge's observations are its preset's table, as --observed alone takes it.
    if (start.challenge) commandLine.observed = std::string();
    RefuseOutputsOverInputs(commandLine, start);
    ThrowIfStopSignalled();
    std::optional<ObservedLight> observed = Observations(commandLine, start);
    if (observed && !observed->note.empty()) PrintMessage("note: " + observed->note);
    StartObservations(sim, {std::move(observed), commandLine.screen, commandLine.fitFree,
                            start.challenge, commandLine.periodSearch});
    // The table is made before anything runs, so that a file that cannot be
    // written ends the program before a window opens.
    if (!commandLine.exportPath.empty()) {
      exportFile = ExportFile::Open(commandLine.exportPath);
      table = std::make_unique<RunTable>(*exportFile);
      table->Start();
      sim.stepObserver = table.get();
    }
    platform = SessionPlatformFor(commandLine, start, sim, headless);
    running.emplace(sim, *platform);
    running->Run();
  });
  std::vector<Ending> endings = {ending};
  sim.stepObserver = nullptr;
  if (platform) endings.push_back(Guarded([&] { platform->RestoreDisplay(); }));
  // No screenshot when the session never began (a bad -C or key script).
  if (!commandLine.screenshotPath.empty() && platform)
    endings.push_back(Guarded([&] { WritePng(sim.shownPixels(), commandLine.screenshotPath); }));
  const auto wentWell = [&] {
    for (const Ending& each : endings)
      if (each.status != 0) return false;
    return true;
  };
  // A session that failed or was cut short leaves the table and the log
  // where they were: their temporaries go with the objects below.
  if (exportFile && wentWell()) endings.push_back(Guarded([&] { exportFile->Commit(); }));
  if (headless != nullptr && wentWell()) endings.push_back(Guarded([&] { headless->CommitLog(); }));

  return FirstFailure(endings);
}

// What --list-presets prints: the presets file of the data folder that -C and
// --lang choose, then the school's and the user's presets.
[[nodiscard]] Ending ListPresets(CommandLine commandLine, std::string& text) {
  return Guarded([&] {
    EnterDataFolder(commandLine);
    text = PresetListText(ReadPresets(ProgramPresetPlaces()));
  });
}

// --export-observed: the observations of --observed written as a table.
[[nodiscard]] Ending ExportObserved(CommandLine commandLine) {
  return Guarded([&] {
    EnterDataFolder(commandLine);
    const SessionStart start = StartOfSession(commandLine);
    RefuseOutputsOverInputs(commandLine, start);
    const std::optional<ObservedLight> observed = Observations(commandLine, start);
    const std::unique_ptr<ExportFile> file = ExportFile::Open(commandLine.exportObservedPath);
    file->Write(ObservedTableText(observed->curve));
    file->Commit();
  });
}

}  // namespace

namespace {

// Writes `text` to standard output and makes sure it got there: a full disk or
// a closed pipe is error 76, never a silent status 0.
[[nodiscard]] int PrintToStandardOutput(const std::string& text) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kNormalEnd;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "ebsim: error %d: cannot write to standard output: %s\n", kPathOrWriteError,
               std::strerror(error));
  return kPathOrWriteError;
}

[[nodiscard]] int RunProgram(int argc, char** argv) {
  CommandLine commandLine;
  try {
    commandLine =
        ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "ebsim: %s\n%s", PrintableText(error.what()).c_str(), UsageText().c_str());
    return kBadCommandLine;
  }
  if (commandLine.action == ProgramAction::kShowHelp) return PrintToStandardOutput(HelpText());
  if (commandLine.action == ProgramAction::kShowVersion)
    return PrintToStandardOutput(VersionText());
  if (commandLine.action == ProgramAction::kListPresets) {
    std::string text;
    const Ending ending = ListPresets(commandLine, text);
    if (!ending.message.empty()) {
      PrintMessage(ending.message);
      return ending.status;
    }
    return PrintToStandardOutput(PrintableText(text, LineEnds::kKept));
  }

  if (commandLine.action == ProgramAction::kExportObserved) {
    const Ending ending = ExportObserved(commandLine);
    if (!ending.message.empty()) PrintMessage(ending.message);
    return ending.status;
  }

  const std::unique_ptr<Simulator> sim = NewSimulator();
  const Ending ending = RunSession(commandLine, *sim);
  if (!ending.message.empty()) PrintMessage(ending.message);
  return ending.status;
}

}  // namespace

namespace {

// Memory held back for the end of a session that runs out of it. When an
// allocation first fails, the new handler gives it back and steps aside, so
// that the allocation is tried once more and, should it fail again, the
// bad_alloc thrown then finds room for itself and for the tidying up (the
// temporaries removed, the message written). Without it, a limit just above
// what the program needs to start leaves the exception no room and
// std::terminate aborts the program.
constexpr std::size_t kReserveBytes = std::size_t{256} * 1024;
void* reserve = nullptr;

// Without a byte to spare: no string is made for it.
void PrintOutOfMemory() { std::fprintf(stderr, "ebsim: error %d: out of memory\n", kOutOfMemory); }

void ReleaseReserve() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
}

void HoldBackReserve() {
  if (reserve != nullptr) return;
  reserve = std::malloc(kReserveBytes);
  if (reserve != nullptr) std::set_new_handler(ReleaseReserve);
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  // malloc, not new: even a nothrow new throws and catches inside, and with
  // no room for the exception that ends in std::terminate.
  HoldBackReserve();
  if (reserve == nullptr) {
    PrintOutOfMemory();
    return kOutOfMemory;
  }
  CatchStopSignals();
  try {
    return RunProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    // Nothing of the session is left to tidy: only the word is needed.
    PrintOutOfMemory();
    return kOutOfMemory;
  }
}

}  // namespace ebsim
