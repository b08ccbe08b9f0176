#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/simulation/system_params.h"

namespace ebsim {

// The presets file of a language folder, beside its Config.ecl.
inline constexpr const char* kPresetsFileName = "presets.txt";

// A real star system ready to be typed in: a short name, a one-line
// description in the folder's language, and the keys that enter its values
// (a key script, escapes as in --keys).
struct Preset {
  std::string name;
  std::string description;
  std::string keys;
  // The shipped table of observations of this system (a plain name: the file
  // observations/NAME.csv of the data), or "" when it has none.
  std::string observed;
  // The file the preset was read from.
  std::string source;
};

// Where the presets are read, in this order; a preset of a name read later
// replaces the one read before, in its place in the list.
struct PresetPlaces {
  // The presets file of the data folder (the package's): it must be there.
  std::filesystem::path dataFile;
  // The school's folder: every *.txt in it, sorted by name; none when the
  // folder is not there ("" for no folder).
  std::filesystem::path schoolFolder;
  // The user's file; none when it is not there ("" for no file).
  std::filesystem::path userFile;
};

// The folder of the school's presets the program was built for
// (/etc/ebsim/presets.d).
[[nodiscard]] std::filesystem::path SchoolPresetsFolder();

// The user's presets file after the XDG base directories: ebsim/presets.txt
// in $XDG_DATA_HOME, or in ~/.local/share when that is unset, empty or not an
// absolute path; "" when neither it nor $HOME is set.
[[nodiscard]] std::filesystem::path UserPresetsFile();

// The places of the program: the presets file of the current folder (the
// data folder chosen), the school's folder and the user's file. The page has
// only the first.
[[nodiscard]] PresetPlaces ProgramPresetPlaces();

// Reads the presets file `fileName` with the text-file reader: three fields
// per preset (name, description, keys), usually one line each, as many as the
// file holds; a fourth on the line of the keys names the preset's table of
// observations. Every preset is checked as it is read (CheckPreset). Raises the
// reader's ProgramError 53 or 76 for a file that cannot be opened, 62 for a
// preset cut short by the end of the file, and ProgramError 5 for a preset that
// is not well made, naming the file, the preset and the fault.
[[nodiscard]] std::vector<Preset> ReadPresets(const std::string& fileName);

// The presets of all `places` (ReadPresets on each file), later names
// replacing earlier ones; a school's file or the user's file that is there but
// cannot be read or is not well made ends it with that file's error.
[[nodiscard]] std::vector<Preset> ReadPresets(const PresetPlaces& places);

// Why `preset` cannot be used, or "" when it can: its name is plain (letters,
// digits, '-', '_'), and its keys are a key script of entries only, each an
// entry key (R r L l t q w i o e), the value's characters and Enter, with an
// eccentricity from 0 up to but not including 1, so that typing it never
// starts a run, clears, ends, opens the help or leaves a field open.
[[nodiscard]] std::string CheckPreset(const Preset& preset);

// The preset called `name` (the case counts), or nullptr.
[[nodiscard]] const Preset* FindPreset(const std::vector<Preset>& presets, std::string_view name);

// The key texts that type the preset's values, for the front of the key queue.
[[nodiscard]] std::vector<std::string> PresetKeys(const Preset& preset);

// The period the preset types (the value of its t entry, in days), or none
// when it types none or that value is not a positive finite number.
[[nodiscard]] std::optional<double> PresetPeriod(const Preset& preset);

// One entry of a preset: its key ('R', 't', ...) and the text it leaves
// typed (a Backspace taking back the character before it).
struct PresetEntry {
  char key;
  std::string typed;
};
// The entries of a preset, in order (a preset is entries only).
[[nodiscard]] std::vector<PresetEntry> PresetEntries(const Preset& preset);

// The values a preset sets, on the defaults, as its entries set them.
[[nodiscard]] SystemParams PresetValues(const Preset& preset);

// The keys a challenge of the preset starts with: its entries of the period
// and of q only, so that the observations fold and the runs are fine enough
// while the star's values are left to the class.
[[nodiscard]] std::vector<std::string> ChallengeKeys(const Preset& preset);

// What --list-presets prints: one line per preset, its name, blanks to line
// the descriptions up, the description, the table of observations --observed
// takes for it when it names one ("(observations: NAME)") and, in
// parentheses, the file it comes from ("(from FILE)").
[[nodiscard]] std::string PresetListText(const std::vector<Preset>& presets);

// The names of all presets, joined by ", ", for a message.
[[nodiscard]] std::string PresetNames(const std::vector<Preset>& presets);

// The preset called `name` in the presets of ProgramPresetPlaces(); a UsageError that lists every
// name when there is none of that name.
[[nodiscard]] Preset NamedPreset(std::string_view name);

// The keys of NamedPreset(name).
[[nodiscard]] std::vector<std::string> NamedPresetKeys(std::string_view name);

}  // namespace ebsim
