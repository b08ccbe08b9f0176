#include "app/data_folder.h"

#include <system_error>

#include "app/command_line.h"
#include "app/start_up.h"
#include "core/program_error.h"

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
                                        installed.string() + ")");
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
