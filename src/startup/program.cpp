#include "startup/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/headless/png_file.h"
#include "platform/program_error.h"
#include "services/observed_file.h"
#if EBSIM_WINDOW
#include "platform/sdl/sdl_platform.h"
#endif
#include "simulation/simulator.h"
#include "startup/command_line.h"
#include "startup/data_folder.h"
#include "startup/export_file.h"
#include "startup/observations.h"
#include "startup/presets.h"
#include "startup/start_up.h"

namespace ebsim {
namespace {

// The status of an ending that is a fault of the program itself, not of its
// input: no ProgramError number stands for it.
constexpr int kInternalFaultStatus = 70;

// How a session ended: status 0 with no message is a normal end.
struct Ending {
  int status = 0;
  std::string message;  // without the "ebsim: " in front
};

[[nodiscard]] Ending ErrorEnding(const ProgramError& error) {
  return {error.code(), "error " + std::to_string(error.code()) + ": " + error.what()};
}

void ChangeDirectory(const std::string& directory) {
  if (chdir(directory.c_str()) == 0) return;
  const int error = errno;
  throw ProgramError(kPathNotFound,
                     "cannot change to the folder '" + directory + "': " + std::strerror(error));
}

// What a session starts with: the keys typed at the start (the preset's
// first, then the script's) and the preset's table of observations.
struct SessionStart {
  std::vector<std::string> keys;
  std::string presetTable;
};

[[nodiscard]] SessionStart StartOfSession(const CommandLine& commandLine) {
  SessionStart start;
  if (commandLine.preset) {
    const Preset preset = NamedPreset(*commandLine.preset);
    start.keys = PresetKeys(preset);
    start.presetTable = preset.observed;
  }
  for (std::string& key : ScriptedKeys(commandLine)) start.keys.push_back(std::move(key));
  return start;
}

[[nodiscard]] std::unique_ptr<Platform> MakePlatform(const CommandLine& commandLine,
                                                     std::vector<std::string> keys,
                                                     Simulator& sim) {
  if (commandLine.headless)
    return std::make_unique<HeadlessPlatform>(std::move(keys), commandLine.logPath);
#if EBSIM_WINDOW
  // A file dropped on the window is taken as --observed; one that cannot be
  // used is told in the title and leaves what was loaded before.
  FileDropped dropped = [&sim, band = commandLine.band](const std::string& path) -> std::string {
    try {
      sim.observed = LoadObservations(path, band, std::nullopt);
      return ObservationsLoadedText(*sim.observed);
    } catch (const ProgramError& error) {
      return error.what();
    }
  };
  return MakeWindowPlatform(sim.graphics.pixels(), commandLine.window, std::move(keys),
                            std::move(dropped));
#else
  static_cast<void>(sim);
  throw ProgramError(kInvalidArgument, "this build has no window: start it with --headless");
#endif
}

// Changes to -C DIR and then to the data folder of --lang; the files the user
// named are made absolute first, so that they stay where the user meant them.
void EnterDataFolder(CommandLine& commandLine) {
  if (!commandLine.directory.empty()) ChangeDirectory(commandLine.directory);
  for (std::string* path :
       {&commandLine.screenshotPath, &commandLine.logPath, &commandLine.keysFile,
        &commandLine.exportPath, &commandLine.exportObservedPath})
    if (!path->empty()) *path = std::filesystem::absolute(*path).string();
  // A shipped table's name stays a name: it is looked up in the data folder.
  if (commandLine.observed && !commandLine.observed->empty() &&
      !NamesShippedTable(*commandLine.observed))
    commandLine.observed = std::filesystem::absolute(*commandLine.observed).string();
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path data =
      ChooseDataFolder(here, commandLine.language, InstalledDataFolder());
  if (data != here) ChangeDirectory(data.string());
}

// Runs `step`, turning every way it can end into an Ending. A usage error
// found late (a key script file with a bad escape) ends like a bad option.
template <typename Step>
[[nodiscard]] Ending Guarded(Step&& step) {
  try {
    step();
  } catch (const WindowClosed&) {
  } catch (const ScriptEnded&) {
  } catch (const ProgramError& error) {
    return ErrorEnding(error);
  } catch (const UsageError& error) {
    return {2, std::string(error.what()) + "\n" + UsageText()};
  } catch (const std::bad_alloc&) {
    return {kOutOfMemory, "error 7: out of memory"};
  } catch (const std::exception& error) {
    return {kInternalFaultStatus, std::string("internal fault: ") + error.what()};
  }
  return {};
}

// Runs the session on its platform and ends it: the display is put back and
// the screenshot written whatever the ending was. The first failure decides
// the status.
[[nodiscard]] Ending RunSession(CommandLine commandLine, Simulator& sim) {
  std::unique_ptr<Platform> platform;
  std::unique_ptr<ExportFile> exportFile;
  std::unique_ptr<RunTable> table;
  Ending ending = Guarded([&] {
    EnterDataFolder(commandLine);
    // Bad keys, an unknown preset or unusable observations end the program
    // before any file is made.
    SessionStart start = StartOfSession(commandLine);
    sim.observed = CommandLineObservations(commandLine, start.presetTable);
    // The table is made before anything runs, so that a file that cannot be
    // written ends the program before a window opens.
    if (!commandLine.exportPath.empty()) {
      exportFile = ExportFile::Open(commandLine.exportPath);
      table = std::make_unique<RunTable>(*exportFile);
      table->Start();
      sim.stepObserver = table.get();
    }
    platform = MakePlatform(commandLine, std::move(start.keys), sim);
    sim.platformPtr = platform.get();
    StartUp(sim);
  });
  std::vector<Ending> endings = {ending};
  sim.stepObserver = nullptr;
  // A run cut short (the window closed) keeps the rows it drew.
  if (exportFile) endings.push_back(Guarded([&] { exportFile->Flush(); }));
  if (platform) endings.push_back(Guarded([&] { platform->RestoreDisplay(); }));
  // No screenshot when the session never began (a bad -C or key script).
  if (!commandLine.screenshotPath.empty() && platform)
    endings.push_back(
        Guarded([&] { WritePng(sim.graphics.pixels(), commandLine.screenshotPath); }));
  sim.platformPtr = nullptr;

  Ending result;
  for (const Ending& each : endings) {
    if (each.message.empty()) continue;
    if (result.status == 0) result.status = each.status;
    result.message += (result.message.empty() ? "" : "\nebsim: ") + each.message;
  }
  return result;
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
    const std::optional<ObservedLight> observed =
        CommandLineObservations(commandLine, start.presetTable);
    const std::unique_ptr<ExportFile> file = ExportFile::Open(commandLine.exportObservedPath);
    file->Write(ObservedTableText(observed->curve));
    file->Flush();
  });
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  CommandLine commandLine;
  try {
    commandLine =
        ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "ebsim: %s\n%s", error.what(), UsageText().c_str());
    return kBadCommandLine;
  }
  if (commandLine.action == ProgramAction::kShowHelp) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (commandLine.action == ProgramAction::kShowVersion) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (commandLine.action == ProgramAction::kListPresets) {
    std::string text;
    const Ending ending = ListPresets(commandLine, text);
    if (!ending.message.empty()) {
      std::fprintf(stderr, "ebsim: %s\n", ending.message.c_str());
      return ending.status;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
  }

  if (commandLine.action == ProgramAction::kExportObserved) {
    const Ending ending = ExportObserved(commandLine);
    if (!ending.message.empty()) std::fprintf(stderr, "ebsim: %s\n", ending.message.c_str());
    return ending.status;
  }

  // The framebuffer is large; the one state object lives on the heap.
  const auto sim = std::make_unique<Simulator>();
  const Ending ending = RunSession(commandLine, *sim);
  if (!ending.message.empty()) std::fprintf(stderr, "ebsim: %s\n", ending.message.c_str());
  return ending.status;
}

}  // namespace ebsim
