#include "app/data_folder.h"

#include <algorithm>
#include <system_error>

#include "app/command_line.h"
#include "app/start_up.h"
#include "core/program_error.h"
#include "services/named_texts.h"

// The installed data folder as seen from the installed bin/ folder, and the
// data folder the program was built for.
#ifndef EBSIM_DATA_DIR_FROM_BIN
#define EBSIM_DATA_DIR_FROM_BIN "../share/ebsim"
#endif
#ifndef EBSIM_DATA_DIR
#define EBSIM_DATA_DIR "/usr/local/share/ebsim"
#endif

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// The link the build makes beside the program to the source tree's data/.
constexpr const char* kBuildDataLink = "ebsim-data";

[[nodiscard]] bool HoldsConfig(const fs::path& folder) {
  std::error_code ignored;
  return fs::is_regular_file(folder / kConfigFileName, ignored);
}

[[nodiscard]] bool IsCodeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

bool IsPlainLanguageCode(const std::string& code) {
  if (code.empty()) return false;
  for (const char c : code)
    if (!IsCodeCharacter(c)) return false;
  return true;
}

fs::path ChooseDataFolder(const fs::path& workingFolder, const std::optional<std::string>& language,
                          const fs::path& installedFolder) {
  if (!language) {
    if (HoldsConfig(workingFolder)) return workingFolder;
    if (HoldsConfig(installedFolder)) return installedFolder;
    return workingFolder;
  }
  if (!IsPlainLanguageCode(*language))
    throw UsageError("--lang needs a plain language code (letters, digits, '-', '_'), not '" +
                     *language + "'");
  fs::path local = workingFolder / *language;
  if (HoldsConfig(local)) return local;
  fs::path installed = installedFolder / *language;
  if (HoldsConfig(installed)) return installed;
  throw ProgramError(kFileNotFound, "file not found: " + *language + "/" + kConfigFileName +
                                        " (looked in " + local.string() + " and " +
                                        installed.string() + "); the languages there: " +
                                        LanguagesText({workingFolder, installedFolder}));
}

std::vector<std::string> DataLanguages(const std::vector<fs::path>& dataFolders) {
  std::vector<std::string> codes;
  for (const fs::path& folder : dataFolders) {
    if (!HoldsConfig(folder)) continue;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string code = entry->path().filename().string();
      if (IsPlainLanguageCode(code) && HoldsConfig(entry->path())) codes.push_back(code);
    }
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::string LanguagesText(const std::vector<fs::path>& dataFolders) {
  const std::vector<std::string> codes = DataLanguages(dataFolders);
  if (codes.empty()) return "English only";
  std::string text;
  for (const std::string& code : codes) {
    std::string name;
    for (const fs::path& folder : dataFolders) {
      try {
        if (const auto texts = ReadNamedTextsFile((folder / code / "page.txt").string()))
          for (const auto& [key, value] : *texts)
            if (key == "language") name = value;
      } catch (const ProgramError&) {
        // A page.txt that cannot be read gives no name; the code is enough.
      }
      if (!name.empty()) break;
    }
    text += code;
    if (!name.empty()) text += " (" + name + ")";
    text += ", ";
  }
  return text + "and English without --lang";
}

std::optional<std::string> PreferredLanguage(const std::vector<std::string>& wanted,
                                             const std::vector<std::string>& codes) {
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  for (const std::string& language : wanted) {
    const std::string whole = lower(language);
    const std::string primary = whole.substr(0, whole.find('-'));
    if (primary == "en") return std::nullopt;
    for (const std::string& candidate : {whole, primary})
      for (const std::string& code : codes)
        if (!candidate.empty() && lower(code) == candidate) return code;
  }
  return std::nullopt;
}

fs::path InstalledDataFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    fs::path beside = (program.parent_path() / EBSIM_DATA_DIR_FROM_BIN).lexically_normal();
    if (fs::is_directory(beside, error)) return beside;
    // The program where the build left it takes the data of its own source
    // tree, through the link the build makes beside it.
    const fs::path built = program.parent_path() / kBuildDataLink;
    if (HoldsConfig(built)) {
      fs::path data = fs::canonical(built, error);
      if (!error) return data;
    }
  }
  return EBSIM_DATA_DIR;
}

}  // namespace ebsim
