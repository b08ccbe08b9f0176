#pragma once

#include <string>
#include <string_view>
#include <vector>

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
};

// Reads the presets file `fileName` with the text-file reader: three fields
// per preset (name, description, keys), usually one line each, as many as the
// file holds; a fourth on the line of the keys names the preset's table of
// observations. Every preset is checked as it is read (CheckPreset). Raises the
// reader's ProgramError 53 or 76 for a file that cannot be opened, 62 for a
// preset cut short by the end of the file, and ProgramError 5 for a preset that
// is not well made, naming the file, the preset and the fault.
[[nodiscard]] std::vector<Preset> ReadPresets(const std::string& fileName);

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

// What --list-presets prints: one line per preset, its name, blanks to line
// the descriptions up, and the description.
[[nodiscard]] std::string PresetListText(const std::vector<Preset>& presets);

// The names of all presets, joined by ", ", for a message.
[[nodiscard]] std::string PresetNames(const std::vector<Preset>& presets);

// The preset called `name` in the presets file of the current folder
// (ReadPresets, kPresetsFileName); a UsageError that lists every name when
// there is none of that name.
[[nodiscard]] Preset NamedPreset(std::string_view name);

// The keys of NamedPreset(name).
[[nodiscard]] std::vector<std::string> NamedPresetKeys(std::string_view name);

}  // namespace ebsim
