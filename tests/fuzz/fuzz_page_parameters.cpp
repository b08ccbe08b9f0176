// The web page's query parameters over arbitrary values, read by the page's
// own code built natively. A case is the values of lang, keys, run-seconds and
// preset in that order, split by bytes 0x1e (a value left out is ""); each
// value is cut at its first byte 0, as the page hands values over as C strings.
//
// The keys read as the key-script reader reads them or are refused with its
// error. The language, looked for in the shipped data folder, is a folder of
// that very data folder holding a Config.ecl, or a usage error for a code
// that is not plain, or error 53 naming it; never a folder elsewhere. The run
// time is 4 s without a value, otherwise the whole value read as a number of
// seconds from 0 to 3600, or a usage error that names the parameter and the
// value. A preset, looked for in the language's folder, gives the keys of the
// preset of exactly that name there, which only enter values, or a usage
// error that names it.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/key_script.h"
#include "app/presets.h"
#include "app/start_up.h"
#include "core/program_error.h"
#include "frontends/web/page_parameters.h"
#include "fuzz_support.h"

namespace {

using ebsim::fuzz::Fail;
namespace fs = std::filesystem;

constexpr char kSeparator = '\x1e';

[[nodiscard]] std::vector<std::string> Values(const std::string& bytes) {
  std::vector<std::string> values(1);
  for (const char c : bytes) {
    if (c == kSeparator && values.size() < 4)
      values.emplace_back();
    else
      values.back() += c;
  }
  values.resize(4);
  for (std::string& value : values) value = value.substr(0, value.find('\0'));
  return values;
}

[[nodiscard]] bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void CheckKeys(const std::string& value) {
  std::optional<std::vector<std::string>> expected;
  try {
    expected = ebsim::ParseKeyScript(value);
  } catch (const ebsim::KeyScriptError&) {
  }
  try {
    const std::vector<std::string> keys = ebsim::PageKeys(value);
    if (!expected) Fail("?keys= took a script the key-script reader refuses");
    if (keys != *expected) Fail("?keys= read other keys than the key-script reader");
  } catch (const ebsim::KeyScriptError& error) {
    if (expected) Fail("?keys= refused a script that reads: ", error.what());
  }
}

[[nodiscard]] bool IsCodeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// ?preset= in `folder`, the folder the language chose.
void CheckPreset(const fs::path& folder, const std::string& value) {
  if (value.empty()) return;  // no preset: the page types none
  const ebsim::fuzz::WorkingFolder inFolder(folder.string());
  static std::map<fs::path, std::vector<ebsim::Preset>> presetsOf;  // the files do not change
  if (presetsOf.count(folder) == 0) presetsOf[folder] = ebsim::ReadPresets(ebsim::kPresetsFileName);
  const ebsim::Preset* preset = ebsim::FindPreset(presetsOf[folder], value);
  try {
    const std::vector<std::string> keys = ebsim::NamedPresetKeys(value);
    if (preset == nullptr) Fail("?preset= '", value, "' gave keys, but there is no such preset");
    if (keys != ebsim::PresetKeys(*preset)) Fail("?preset= '", value, "' gave other keys");
    if (!ebsim::CheckPreset(*preset).empty()) Fail("?preset= '", value, "' does more than enter");
  } catch (const ebsim::UsageError& error) {
    if (preset != nullptr) Fail("?preset= refused the preset '", value, "': ", error.what());
    if (!Contains(error.what(), "'" + value + "'"))
      Fail("a refused ?preset= without its name: ", error.what());
  }
}

// ?lang=; gives the folder chosen, if any.
std::optional<fs::path> CheckLanguage(const std::string& value) {
  static const fs::path data = fs::path(EBSIM_SOURCE_DIR) / "data";
  const std::optional<std::string> language = ebsim::PageLanguage(value);
  if (language.has_value() == value.empty()) Fail("?lang= '", value, "' read as another language");
  if (language && *language != value) Fail("?lang= '", value, "' read as '", *language, "'");
  bool plain = !value.empty();
  for (const char c : value) plain = plain && IsCodeCharacter(c);
  try {
    const fs::path folder = ebsim::ChooseDataFolder(data, language, data);
    if (folder != (language ? data / *language : data))
      Fail("?lang= '", value, "' chose the folder ", folder.string());
    if (!fs::is_regular_file(folder / ebsim::kConfigFileName))
      Fail("?lang= '", value, "' chose a folder without Config.ecl");
    return folder;
  } catch (const ebsim::UsageError& error) {
    if (plain) Fail("?lang= refused the plain code '", value, "': ", error.what());
  } catch (const ebsim::ProgramError& error) {
    if (!plain) Fail("?lang= looked for the code '", value, "', which is not plain");
    if (error.code() != ebsim::kFileNotFound) Fail("?lang= ended with error ", error.code());
    if (!Contains(error.what(), value + "/" + ebsim::kConfigFileName))
      Fail("error 53 for ?lang= does not name the file: ", error.what());
  }
  return std::nullopt;
}

void CheckRunSeconds(const std::string& value) {
  try {
    const double seconds = ebsim::PageRunSeconds(value);
    if (!(seconds >= 0 && seconds <= 3600)) Fail("a run time of ", seconds, " s was taken");
    if (value.empty()) {
      if (seconds != ebsim::kDefaultRunSeconds) Fail("the run time without a value is ", seconds);
      return;
    }
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(value.c_str(), &end);
    if (*end != '\0' || end == value.c_str())
      Fail("?run-seconds= took '", value, "', not a number");
    if (errno != 0 || read != seconds) Fail("?run-seconds= '", value, "' read as ", seconds);
  } catch (const ebsim::UsageError& error) {
    if (value.empty()) Fail("no ?run-seconds= was refused");
    if (!Contains(error.what(), "run-seconds") || !Contains(error.what(), "'" + value + "'"))
      Fail("a refused ?run-seconds= without the parameter and its value: ", error.what());
    // Only plain decimals are taken (digits with at most one point, as the
    // command line takes them): refusing one of those up to 3600 is a fault.
    const bool plain = !value.empty() &&
                       value.find_first_not_of("0123456789.") == std::string::npos &&
                       value.find_first_of("0123456789") != std::string::npos &&
                       value.find('.') == value.rfind('.');
    if (plain) {
      const double read = std::strtod(value.c_str(), nullptr);
      if (read >= 0 && read <= 3600)
        Fail("?run-seconds= refused '", value, "', which is ", read, " s");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> values =
      Values(std::string(reinterpret_cast<const char*>(data), size));
  const std::optional<fs::path> folder = CheckLanguage(values[0]);
  CheckKeys(values[1]);
  CheckRunSeconds(values[2]);
  if (folder) CheckPreset(*folder, values[3]);
  return 0;
}
