#include "app/presets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/key_script.h"
#include "core/numbers/number_text.h"
#include "core/panel/edit_field.h"
#include "core/program_error.h"
#include "services/text_file.h"

// The folder of the school's presets (a build can name another).
#ifndef EBSIM_SCHOOL_PRESETS_DIR
#define EBSIM_SCHOOL_PRESETS_DIR "/etc/ebsim/presets.d"
#endif

namespace ebsim {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kEntryKeys = "RrLltqwioe";

// The value typed by the keys from keys[at] to the next Enter, as the entry
// field takes it: Backspace takes back the last character. `at` moves to the
// Enter, or to the end when there is none; false at a key that is no
// character, `at` there.
[[nodiscard]] bool ReadTypedValue(const std::vector<std::string>& keys, std::size_t& at,
                                  std::string& value) {
  for (; at < keys.size() && keys[at] != "\r"; ++at) {
    if (keys[at].size() != 1) return false;
    if (keys[at] == "\b") {
      if (!value.empty()) value.pop_back();
    } else {
      value += keys[at];
    }
  }
  return true;
}

[[nodiscard]] std::string CheckKeys(const std::vector<std::string>& keys) {
  std::size_t at = 0;
  while (at < keys.size()) {
    const std::string& entry = keys[at];
    if (entry.size() != 1 || kEntryKeys.find(entry[0]) == std::string_view::npos)
      return "key " + std::to_string(at + 1) + " opens no entry (only R r L l t q w i o e do)";
    std::string value;
    ++at;
    if (!ReadTypedValue(keys, at, value))
      return "the value of " + entry + " holds a key that is no character";
    if (at == keys.size()) return "the value of " + entry + " is not ended with Enter (\\r)";
    ++at;  // the Enter
    if (entry == "e") {
      const float e = EnteredNumber(value);
      if (!(e >= 0 && e < 1)) return "the eccentricity " + value + " is not from 0 to below 1";
    }
  }
  return "";
}

}  // namespace

std::string CheckPreset(const Preset& preset) {
  if (!IsPlainLanguageCode(preset.name))
    return "the name '" + preset.name + "' is not plain (letters, digits, - or _)";
  if (!preset.observed.empty() && !IsPlainLanguageCode(preset.observed))
    return "the table of observations '" + preset.observed +
           "' is not a plain name (letters, digits, - or _)";
  try {
    return CheckKeys(ParseKeyScript(preset.keys));
  } catch (const KeyScriptError& error) {
    return error.what();
  }
}

std::vector<Preset> ReadPresets(const std::string& fileName) {
  TextFiles files;
  files.OpenDataFile(fileName);
  std::vector<Preset> presets;
  std::unordered_set<std::string> names;
  while (!files.EndOfFile()) {
    Preset preset;
    const auto where = [&] {
      return "the presets file '" + fileName + "', preset " + std::to_string(presets.size() + 1) +
             " ('" + preset.name + "'): ";
    };
    std::string fault;
    try {
      preset.name = files.ReadTextField();
      // The byte-order mark an editor puts at the start is no part of the name.
      if (presets.empty() && preset.name.rfind(kByteOrderMark, 0) == 0)
        preset.name.erase(0, kByteOrderMark.size());
      preset.description = files.ReadTextField();
      preset.keys = files.ReadTextField();
      if (!files.FieldEndedLine()) {
        preset.observed = files.ReadTextField();
        if (!files.FieldEndedLine()) fault = "its line holds more than four fields";
      }
    } catch (const ProgramError& error) {
      // A preset cut short: the reader's words, with the file and the preset.
      if (error.code() != kInputPastEnd) throw;
      throw ProgramError(
          error.code(),
          where() + "the file ends before its name, description and keys (" + error.what() + ")");
    }
    if (fault.empty()) fault = CheckPreset(preset);
    if (!fault.empty()) throw ProgramError(kInvalidArgument, where() + fault);
    if (!names.insert(preset.name).second)
      throw ProgramError(kInvalidArgument, where() + "the name is given twice");
    preset.source = fileName;
    presets.push_back(std::move(preset));
  }
  files.Close();
  return presets;
}

fs::path SchoolPresetsFolder() { return EBSIM_SCHOOL_PRESETS_DIR; }

fs::path UserPresetsFile() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && fs::path(dataHome).is_absolute())
    return fs::path(dataHome) / "ebsim" / kPresetsFileName;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return fs::path(home) / ".local/share/ebsim" / kPresetsFileName;
}

PresetPlaces ProgramPresetPlaces() {
  PresetPlaces places;
  std::error_code ignored;
  places.dataFile = fs::absolute(kPresetsFileName, ignored);
  if (places.dataFile.empty()) places.dataFile = kPresetsFileName;
#ifndef __EMSCRIPTEN__
  places.schoolFolder = SchoolPresetsFolder();
  places.userFile = UserPresetsFile();
#endif
  return places;
}

std::vector<Preset> ReadPresets(const PresetPlaces& places) {
  std::vector<fs::path> files = {places.dataFile};
  std::error_code error;
  if (!places.schoolFolder.empty() && fs::is_directory(places.schoolFolder, error)) {
    std::vector<fs::path> school;
    for (fs::directory_iterator entry(places.schoolFolder, error), end; !error && entry != end;
         entry.increment(error))
      // A link that leads nowhere is read, and named by the reader's error.
      if (std::error_code ignored;
          entry->path().extension() == ".txt" && !entry->is_directory(ignored))
        school.push_back(entry->path());
    if (error)
      throw ProgramError(kFileNotFound, "cannot read the folder of presets '" +
                                            places.schoolFolder.string() + "': " + error.message());
    std::sort(school.begin(), school.end());
    files.insert(files.end(), school.begin(), school.end());
  }
  // A file that is there: one that cannot be read is named by the reader.
  if (!places.userFile.empty() && fs::exists(fs::symlink_status(places.userFile, error)))
    files.push_back(places.userFile);

  std::vector<Preset> presets;
  std::unordered_map<std::string, std::size_t> placeOf;  // by name, so that many stay cheap
  for (const fs::path& file : files) {
    for (Preset& preset : ReadPresets(file.string())) {
      const auto [same, added] = placeOf.emplace(preset.name, presets.size());
      if (added)
        presets.push_back(std::move(preset));
      else
        presets[same->second] = std::move(preset);
    }
  }
  return presets;
}

const Preset* FindPreset(const std::vector<Preset>& presets, std::string_view name) {
  for (const Preset& preset : presets)
    if (preset.name == name) return &preset;
  return nullptr;
}

std::vector<std::string> PresetKeys(const Preset& preset) { return ParseKeyScript(preset.keys); }

std::vector<PresetEntry> PresetEntries(const Preset& preset) {
  // A preset is entries only: each a key, its value's characters and Enter.
  const std::vector<std::string> keys = PresetKeys(preset);
  std::vector<PresetEntry> entries;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    PresetEntry entry{keys[at].empty() ? '\0' : keys[at][0], ""};
    // A Backspace takes back a character, as in the entry field.
    while (++at < keys.size() && keys[at] != "\r") {
      if (keys[at] != "\b")
        entry.typed += keys[at];
      else if (!entry.typed.empty())
        entry.typed.pop_back();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<double> PresetPeriod(const Preset& preset) {
  std::optional<double> period;
  for (const PresetEntry& entry : PresetEntries(preset)) {
    if (entry.key != 't') continue;
    char* end = nullptr;
    const double t = std::strtod(entry.typed.c_str(), &end);
    period = !entry.typed.empty() && *end == '\0' && t > 0 && std::isfinite(t) ? std::optional(t)
                                                                               : std::nullopt;
  }
  return period;
}

SystemParams PresetValues(const Preset& preset) {
  SystemParams params;
  SetDefaults(params);
  for (const PresetEntry& entry : PresetEntries(preset)) {
    const float value = EnteredNumber(entry.typed);
    switch (entry.key) {
      case 'R':
        params.r1 = value;
        params.r1Text = " " + entry.typed;
        break;
      case 'r':
        params.r2 = value;
        params.r2Text = " " + entry.typed;
        break;
      case 'L':
        params.l1 = value;
        params.l1Text = " " + entry.typed;
        break;
      case 'l':
        params.l2 = value;
        params.l2Text = " " + entry.typed;
        break;
      case 't':
        params.t = value;
        break;
      case 'q':
        params.q = value;
        break;
      case 'w':
        params.wDeg = value;
        break;
      case 'i':
        params.iDeg = value;
        break;
      case 'o':
        params.oDeg = value;
        break;
      case 'e':
        params.e = value;
        break;
      default:
        break;
    }
  }
  ApplyAngleRule(params);
  return params;
}

std::vector<std::string> ChallengeKeys(const Preset& preset) {
  std::vector<std::string> keys;
  for (const PresetEntry& entry : PresetEntries(preset)) {
    if (entry.key != 't' && entry.key != 'q') continue;
    keys.emplace_back(1, entry.key);
    for (char c : entry.typed) keys.emplace_back(1, c);
    keys.emplace_back("\r");
  }
  return keys;
}

std::string PresetListText(const std::vector<Preset>& presets) {
  std::size_t width = 0;
  for (const Preset& preset : presets) width = std::max(width, preset.name.size());
  std::string text;
  for (const Preset& preset : presets)
    text += preset.name + std::string(width - preset.name.size() + 2, ' ') + preset.description +
            (preset.observed.empty() ? "" : "  (observations: " + preset.observed + ")") +
            "  (from " + preset.source + ")\n";
  return text;
}

std::string PresetNames(const std::vector<Preset>& presets) {
  std::string names;
  for (const Preset& preset : presets) names += (names.empty() ? "" : ", ") + preset.name;
  return names;
}

Preset NamedPreset(std::string_view name) {
  const std::vector<Preset> presets = ReadPresets(ProgramPresetPlaces());
  const Preset* preset = FindPreset(presets, name);
  if (preset == nullptr)
    throw UsageError("there is no preset '" + std::string(name) +
                     "'; the presets are: " + PresetNames(presets));
  return *preset;
}

std::vector<std::string> NamedPresetKeys(std::string_view name) {
  return PresetKeys(NamedPreset(name));
}

}  // namespace ebsim
