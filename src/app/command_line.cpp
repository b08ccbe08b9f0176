#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/command_options.h"
#include "app/data_folder.h"
#include "app/key_script.h"
#include "core/panel/observations_fit.h"
#include "core/program_error.h"
#include "services/decimal_text.h"
#include "services/text_file.h"

namespace ebsim {
namespace {

// Which way of running an option belongs to.
enum class Mode { kAny, kHeadless, kWindow };

struct Option {
  const char* name;
  const char* valueName;  // nullptr for an option without a value
  Mode mode;
  const char* help;
  void (*apply)(CommandLine& commandLine, const std::string& value);
  // The value may be left out: the option stands last or before another
  // option, and gets "".
  bool valueMayBeOmitted = false;
};

constexpr int kLargestScale = 16;

// Numbers on the command line are plain decimals: digits, for a number of
// seconds one point among them; no sign, no blank, no hexadecimal.
[[nodiscard]] bool IsPlainDecimal(const std::string& value, bool pointAllowed) {
  bool digit = false, point = false;
  for (const char c : value) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && pointAllowed && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

[[nodiscard]] int ParseScale(const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const long scale = std::strtol(value.c_str(), &end, 10);
  if (!IsPlainDecimal(value, /*pointAllowed=*/false) || *end != '\0' || errno != 0 || scale < 1 ||
      scale > kLargestScale)
    throw UsageError("--scale needs a whole number from 1 to " + std::to_string(kLargestScale) +
                     ", not '" + value + "'");
  return static_cast<int>(scale);
}

[[nodiscard]] double ParseRunSeconds(const std::string& value) {
  return RunSecondsValue(value, "--run-seconds");
}

[[nodiscard]] double ParseEpoch(const std::string& value) {
  // A decimal as the entry field takes it (a comma for the point too); no
  // hexadecimal, and no value a double cannot tell from 0 or infinity.
  const std::optional<double> epoch = ParseDecimal(value, DecimalMark::kPointOrComma);
  if (!epoch)
    throw UsageError(
        "--epoch needs a time (a decimal number, in the time scale of the observations), not '" +
        value + "'");
  return *epoch;
}

[[nodiscard]] ObservedColumns ParseColumns(const std::string& value) {
  const std::optional<ObservedColumns> columns = ParseObservedColumns(value);
  if (!columns)
    throw UsageError(
        "--columns needs TIME,FLUX or TIME,FLUX,ERROR: two or three different column names or "
        "numbers from 1, separated by commas, not '" +
        value + "'");
  return *columns;
}

[[nodiscard]] std::string NonEmpty(const std::string& value, const char* option) {
  if (value.empty()) throw UsageError(std::string(option) + " needs a non-empty value");
  return value;
}

// --period-search's range: "" for the search's own, else MIN,MAX in days,
// two plain decimals with 0 < MIN < MAX.
[[nodiscard]] std::pair<double, double> ParsePeriodRange(const std::string& value) {
  if (value.empty()) return {0, 0};
  const std::size_t comma = value.find(',');
  const auto number = [&](const std::string& text) {
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    return plain && *end == '\0' && std::isfinite(x) ? x : -1.0;
  };
  if (comma != std::string::npos) {
    const double from = number(value.substr(0, comma)), to = number(value.substr(comma + 1));
    if (from > 0 && to > from) return {from, to};
  }
  throw UsageError("--period-search needs MIN,MAX in days (0 < MIN < MAX), not '" + value + "'");
}

[[nodiscard]] Screen ParseScreen(const std::string& value) {
  if (value == "runs") return Screen::kRuns;
  if (value == "observations") return Screen::kObservations;
  throw UsageError("--screen needs runs or observations, not '" + value + "'");
}

// The options, in the order --help lists them.
const Option kOptions[] = {
    {"--headless", nullptr, Mode::kAny, "draw into memory only, without a window",
     [](CommandLine& c, const std::string&) { c.headless = true; }},
    {"--keys", "TEXT", Mode::kAny,
     "the keys of the session, in order; escapes \\r (Enter), \\b (Backspace),\n"
     "\\e (Escape), \\\\ and \\xHH (any byte); \\x00 and one more byte make one\n"
     "extended key (code 0 and a scan code); \\mX,Y; a click at pixel X, Y\n"
     "(0 to 639, 0 to 479). In the window they are typed at the start, then\n"
     "you carry on",
     [](CommandLine& c, const std::string& v) { c.keys = KeysFromScript(v, "--keys"); }},
    {"--keys-file", "FILE", Mode::kAny,
     "the keys from a file, its bytes as they are, with the same escapes; at\n"
     "most 1 MiB; - reads them from standard input",
     [](CommandLine& c, const std::string& v) { c.keysFile = NonEmpty(v, "--keys-file"); }},
    {"--log", "FILE", Mode::kHeadless,
     "write one line per tone and shell command: 'tone FREQUENCY DURATION',\n"
     "'shell COMMAND', and with --observed one per run: 'fit RUN RMS POINTS'",
     [](CommandLine& c, const std::string& v) { c.logPath = NonEmpty(v, "--log"); }},
    {"--preset", "NAME", Mode::kAny,
     "type the values of a real star system first (see --list-presets)",
     [](CommandLine& c, const std::string& v) { c.preset = NonEmpty(v, "--preset"); }},
    {"--list-presets", nullptr, Mode::kAny,
     "print each preset's name and description (and its table of observations) and end",
     [](CommandLine& c, const std::string&) {
       if (c.action == ProgramAction::kRun) c.action = ProgramAction::kListPresets;
     }},
    {"--export", "FILE.csv", Mode::kAny,
     "write every step of every run to a table: run,colour,step,t,nu,separation,\n"
     "light,x,y; each run's rows are written when it ends",
     [](CommandLine& c, const std::string& v) { c.exportPath = NonEmpty(v, "--export"); }},
    {"--observed", "FILE", Mode::kAny,
     "lay a measured light curve under every run and log how well each run fits:\n"
     "a FITS light curve (TESS, Kepler) or a table with a time and a flux or\n"
     "magnitude column; a plain NAME is a table shipped with the program\n"
     "(cm-dra, rr-lyn, cw-eri, it-cas, an-cam); without FILE, the preset's table",
     [](CommandLine& c, const std::string& v) { c.observed = v; }, true},
    {"--band", "NAME", Mode::kAny,
     "the band of the observations to use, in a table with a band column\n"
     "(default: the band with most rows)",
     [](CommandLine& c, const std::string& v) { c.band = NonEmpty(v, "--band"); }},
    {"--columns", "TIME,FLUX[,ERROR]", Mode::kAny,
     "the columns of the observations to take, each by its name (any case) or\n"
     "its number from 1; ERROR is the flux's uncertainty (default: the columns\n"
     "the program recognises, e.g. BJD_TDB, rel_flux_T1, rel_flux_err_T1)",
     [](CommandLine& c, const std::string& v) { c.columns = ParseColumns(v); }},
    {"--epoch", "T0", Mode::kAny,
     "the time of a primary minimum to fold the observations on, in their own\n"
     "time scale (default: the table's own, else the faintest point)",
     [](CommandLine& c, const std::string& v) { c.epoch = ParseEpoch(v); }},
    {"--screen", "NAME", Mode::kAny,
     "the screen shown first: runs (the default) or observations, the fold of the\n"
     "observations with its close-ups, residuals and the table of runs; the key v\n"
     "switches between the two",
     [](CommandLine& c, const std::string& v) { c.screen = ParseScreen(v); }},
    {"--fit", "LIST", Mode::kAny,
     "the values the key f fits to the observations, any of r1,r2,i,l2,e,w,epoch,t\n"
     "(default: r1,r2,i,l2,epoch, and e and w when e > 0)",
     [](CommandLine& c, const std::string& v) {
       std::string error;
       const std::optional<FitParameterSet> set = ParseFitParameters(v, error);
       if (!set) throw UsageError("--fit needs a list of r1,r2,i,l2,e,w,epoch,t: " + error);
       c.fitFree = *set;
     }},
    {"--period-search", "[MIN,MAX]", Mode::kAny,
     "search the observations for their period at the start (periods MIN to MAX\n"
     "days, default: twice the spacing of the points to half their span), show the\n"
     "periodogram and take the period found as t; the log gets 'period RANK\n"
     "PERIOD POWER' for the best five and 'period best PERIOD single|double'",
     [](CommandLine& c, const std::string& v) { c.periodSearch = ParsePeriodRange(v); }, true},
    {"--minima", nullptr, Mode::kAny,
     "time every eclipse at the start, for t and the epoch of the fold, and show the\n"
     "O - C diagram; the log gets 'minimum KIND CYCLE TIME SIGMA O-C' and\n"
     "'ephemeris T0 SIGMA P SIGMA MINIMA'",
     [](CommandLine& c, const std::string&) { c.minima = true; }},
    {"--challenge", "NAME", Mode::kAny,
     "the challenge of a preset with a table: its observations are loaded, its\n"
     "values are not (but its period); a run that fits within 5 % of the\n"
     "published solution's fit meets it",
     [](CommandLine& c, const std::string& v) { c.challenge = NonEmpty(v, "--challenge"); }},
    {"--no-fit", nullptr, Mode::kAny, "in a challenge, the key f does not fit",
     [](CommandLine& c, const std::string&) { c.noFit = true; }},
    {"--export-observed", "OUT.csv", Mode::kAny,
     "write the observations of --observed as a table (time,flux) and end",
     [](CommandLine& c, const std::string& v) {
       c.exportObservedPath = NonEmpty(v, "--export-observed");
     }},
    {"--screenshot", "FILE.png", Mode::kAny,
     "when the program ends, however it ends, write the screen as an indexed PNG",
     [](CommandLine& c, const std::string& v) { c.screenshotPath = NonEmpty(v, "--screenshot"); }},
    {"-C", "DIR", Mode::kAny,
     "change to DIR first: Config.ecl and every relative path is taken from there",
     [](CommandLine& c, const std::string& v) { c.directory = NonEmpty(v, "-C"); }},
    {"--lang", "CODE", Mode::kAny,
     "read Config.ecl from the language folder CODE (e.g. de) of the data",
     [](CommandLine& c, const std::string& v) {
       if (!IsPlainLanguageCode(v))
         throw UsageError("--lang needs a plain folder name (letters, digits, - or _), not '" + v +
                          "'");
       c.language = v;
     }},
    {"--scale", "N", Mode::kWindow,
     "show each pixel as N x N (1 to 16), or at the largest whole factor that fits the"
     " screen, and keep to whole factors when the window is resized; default: the picture"
     " fills the window at any factor",
     [](CommandLine& c, const std::string& v) { c.window.scale = ParseScale(v); }},
    {"--fullscreen", nullptr, Mode::kWindow, "start in full screen",
     [](CommandLine& c, const std::string&) { c.window.fullscreen = true; }},
    {"--run-seconds", "S", Mode::kWindow,
     "spread the steps of a run over S seconds (default 4; 0: as fast as possible)",
     [](CommandLine& c, const std::string& v) { c.window.run_seconds = ParseRunSeconds(v); }},
    {"--help", nullptr, Mode::kAny, "print this help and end",
     [](CommandLine& c, const std::string&) { c.action = ProgramAction::kShowHelp; }},
    {"--version", nullptr, Mode::kAny, "print the version and end",
     [](CommandLine& c, const std::string&) {
       if (c.action == ProgramAction::kRun || c.action == ProgramAction::kListPresets)
         c.action = ProgramAction::kShowVersion;
     }},
};

[[nodiscard]] std::string OptionWithValue(const Option& option) {
  std::string text = option.name;
  if (option.valueName != nullptr) text += std::string(" ") + option.valueName;
  return text;
}

[[nodiscard]] const Option* FindOption(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

void CheckModes(const CommandLine& commandLine, const std::set<std::string>& seen) {
  for (const Option& option : kOptions) {
    if (seen.count(option.name) == 0) continue;
    if (option.mode == Mode::kHeadless && !commandLine.headless)
      throw UsageError(std::string(option.name) + " works only with --headless");
    if (option.mode == Mode::kWindow && commandLine.headless)
      throw UsageError(std::string(option.name) + " does not work with --headless");
  }
  if (seen.count("--keys") != 0 && seen.count("--keys-file") != 0)
    throw UsageError("give either --keys or --keys-file, not both");
  for (const char* name : {"--band", "--columns", "--epoch", "--export-observed", "--fit",
                           "--period-search", "--minima"})
    if (seen.count(name) != 0 && !commandLine.observed && !commandLine.challenge)
      throw UsageError(std::string(name) + " works only with --observed");
  if (commandLine.challenge && (commandLine.preset || commandLine.observed))
    throw UsageError(
        "--challenge brings its own observations; give it without --preset and "
        "--observed");
  if (commandLine.noFit && !commandLine.challenge)
    throw UsageError("--no-fit works only with --challenge");
  if (commandLine.observed && commandLine.observed->empty() && !commandLine.preset)
    throw UsageError("--observed without a file takes the table of a --preset; give one of them");
}

}  // namespace

namespace {

// The option called `name`; UsageError for an argument that is no option or
// an option there is not.
[[nodiscard]] const Option& KnownOption(const std::string& name) {
  const Option* option = FindOption(name);
  if (option != nullptr) return *option;
  if (name.empty() || name[0] != '-') throw UsageError("unexpected argument '" + name + "'");
  throw UsageError("unknown option '" + name + "'");
}

// The value of `option` at args[at]: the one after its '=' (`given`), else
// the next argument, which `at` then moves to; "" for an option without a
// value, and for one whose value may be left out where the next argument is
// none or is an option.
[[nodiscard]] std::string OptionValue(const Option& option, const std::optional<std::string>& given,
                                      const std::vector<std::string>& args, std::size_t& at) {
  if (option.valueName == nullptr) {
    if (given) throw UsageError(std::string(option.name) + " takes no value");
    return "";
  }
  if (given) return *given;
  if (option.valueMayBeOmitted && (at + 1 >= args.size() || args[at + 1].rfind('-', 0) == 0))
    return "";
  if (at + 1 >= args.size())
    throw UsageError(std::string(option.name) + " needs a value: " + OptionWithValue(option));
  return args[++at];
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine commandLine;
  std::set<std::string> seen;
  for (std::size_t at = 0; at < args.size(); ++at) {
    std::string name = args[at];
    std::optional<std::string> value;
    const std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Option& option = KnownOption(name);
    if (!seen.insert(option.name).second)
      throw UsageError(std::string(option.name) + " is given twice");
    option.apply(commandLine, OptionValue(option, value, args, at));
  }
  if (commandLine.action != ProgramAction::kRun) return commandLine;
  CheckModes(commandLine, seen);
  if (!commandLine.exportObservedPath.empty()) commandLine.action = ProgramAction::kExportObserved;
  return commandLine;
}

double RunSecondsValue(const std::string& value, const std::string& option) {
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  if (!IsPlainDecimal(value, /*pointAllowed=*/true) || *end != '\0' || !std::isfinite(seconds) ||
      seconds < 0 || seconds > kLongestRunSeconds)
    throw UsageError(option + " needs a number of seconds from 0 to " +
                     std::to_string(static_cast<int>(kLongestRunSeconds)) + ", not '" + value +
                     "'");
  return seconds;
}

std::vector<std::string> KeysFromScript(const std::string& script, const std::string& origin) {
  try {
    return ParseKeyScript(script);
  } catch (const KeyScriptError& error) {
    throw UsageError(origin + ": " + error.what());
  }
}

std::vector<OptionHelp> OptionHelps() {
  std::vector<OptionHelp> helps;
  for (const Option& option : kOptions) {
    std::string named = option.name;
    if (option.valueName != nullptr) named += std::string(" ") + option.valueName;
    helps.push_back({named, option.help});
  }
  return helps;
}

}  // namespace ebsim
