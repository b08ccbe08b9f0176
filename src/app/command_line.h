#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/window_options.h"
#include "core/simulation/observations_screen_state.h"
#include "services/observed_columns.h"

namespace ebsim {

// A command line that cannot be used: main prints the message and the usage
// lines to stderr and ends with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ProgramAction { kRun, kShowHelp, kShowVersion, kListPresets, kExportObserved };

// What the command line asks for. Paths are kept as given; relative ones are
// taken from `directory` when it is set, since the program changes there first.
struct CommandLine {
  ProgramAction action = ProgramAction::kRun;
  bool headless = false;
  std::vector<std::string> keys;  // from --keys, escapes already read
  std::string keysFile;           // --keys-file, read by ScriptedKeys
  std::string screenshotPath;
  std::string logPath;
  std::string exportPath;               // --export: the table of runs
  std::optional<std::string> preset;    // --preset: its keys are typed first
  std::string directory;                // -C
  std::optional<std::string> language;  // --lang: a folder of the data, e.g. "de"
  // --observed: a file of observations, a plain name for a shipped table, or
  // "" for the table the preset names.
  std::optional<std::string> observed;
  std::string band;                // --band: the band of a table with several
  ObservedColumns columns;         // --columns: the time, flux and error columns to take
  std::optional<double> epoch;     // --epoch: the time of primary minimum to fold on
  std::string exportObservedPath;  // --export-observed: the observations as a table
  // A file of the name --observed gives as a shipped table, in the folder the
  // paths are taken from ("" when none): said beside the table's name.
  std::string observedLocalFile;
  Screen screen = Screen::kRuns;           // --screen: the screen shown first
  std::optional<FitParameterSet> fitFree;  // --fit: the values the key f frees
  std::optional<std::string> challenge;    // --challenge: a preset to find by hand
  bool noFit = false;                      // --no-fit: the key f is off in the challenge
  // --period-search: the range of periods (0, 0 for the search's own).
  std::optional<std::pair<double, double>> periodSearch;
  bool minima = false;  // --minima: the eclipses timed at the start
  WindowOptions window;
};

// A number of seconds for a run as `option` ("--run-seconds", or the page's
// "run-seconds") takes it: a plain decimal from 0 to kLongestRunSeconds, no
// sign, blank or exponent; UsageError naming the option otherwise.
[[nodiscard]] double RunSecondsValue(const std::string& value, const std::string& option);

// Reads the arguments after the program name. Throws UsageError for an
// unknown option, a missing or bad value, an option given twice, --keys
// together with --keys-file, and options of the window given with --headless
// or options of the headless mode given without it. --help and --version win
// over everything else that is valid.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The largest key script --keys-file reads (a session of a million keys).
inline constexpr std::size_t kLargestKeyScriptBytes = 1024 * 1024;

// The keys of the session: those of --keys, or the bytes of the --keys-file
// read under the same escapes ("-": standard input). A file that cannot be
// read, or that is a FIFO, a socket or a device, is ProgramError 53 (76 when a
// folder of its path is missing); bad escapes and a script larger than
// kLargestKeyScriptBytes are a UsageError.
[[nodiscard]] std::vector<std::string> ScriptedKeys(const CommandLine& commandLine);

[[nodiscard]] std::string UsageText();
[[nodiscard]] std::string HelpText();
[[nodiscard]] std::string VersionText();

}  // namespace ebsim
