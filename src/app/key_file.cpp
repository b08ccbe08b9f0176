// The key script of --keys-file.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/command_options.h"
#include "core/program_error.h"
#include "services/input_file.h"

namespace ebsim {
namespace {

[[noreturn]] void RefuseKeysFile(const std::string& path, int error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  const bool folderMissing =
      error == ENOTDIR || (!parent.empty() && !std::filesystem::is_directory(parent, ignored));
  const ErrorCode code = error == EMFILE || error == ENFILE ? kTooManyFiles
                         : folderMissing                    ? kPathOrWriteError
                                                            : kFileNotFound;
  throw ProgramError(code, "cannot read the key script '" + path +
                               "': " + (folderMissing ? "path not found" : std::strerror(error)));
}

// The script of --keys-file, read in chunks and refused as soon as it passes
// kLargestKeyScriptBytes, so that a huge or endless file costs no more than
// that. `path` is a regular file, or "-" for standard input (a pipe given on
// purpose); a FIFO, a socket or a device by name is refused before a byte is
// read.
[[nodiscard]] std::string ReadKeyScriptFile(const std::string& path) {
  const bool standardInput = path == "-";
  InputFile file = [&path, standardInput] {
    if (!standardInput) return InputFile(path);
    const int fd = dup(STDIN_FILENO);
    return InputFile::Adopted(fd, errno);
  }();
  if (!file.IsOpen()) RefuseKeysFile(path, file.OpenError());
  if (file.IsFolder()) RefuseKeysFile(path, EISDIR);
  if (!standardInput && !file.IsRegular())
    throw ProgramError(kFileNotFound, "cannot read the key script '" + path + "': it is " +
                                          KindOfFile(file.Info().st_mode) +
                                          ", not a file (--keys-file - reads standard input)");
  // A stop ends a wait for a pipe that brings nothing.
  InputFile::Whole whole = file.ReadWhole(kLargestKeyScriptBytes, InputFile::OnSignal::kStopFirst);
  if (whole.error != 0) RefuseKeysFile(path, whole.error);
  if (whole.tooLarge)
    throw UsageError("--keys-file " + path + ": the key script is larger than " +
                     std::to_string(kLargestKeyScriptBytes / (std::size_t{1024} * 1024)) + " MiB");
  return std::move(whole.bytes);
}

}  // namespace

std::vector<std::string> ScriptedKeys(const CommandLine& commandLine) {
  if (commandLine.keysFile.empty()) return commandLine.keys;
  return KeysFromScript(ReadKeyScriptFile(commandLine.keysFile),
                        "--keys-file " + commandLine.keysFile);
}

}  // namespace ebsim
