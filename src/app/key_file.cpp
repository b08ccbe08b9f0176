// The key script of --keys-file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_options.h"
#include "core/program_error.h"
#include "services/stop_signal.h"
#include "services/text_file.h"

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
  errno = 0;
  const int fd =
      standardInput ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RefuseKeysFile(path, errno);
  struct DescriptorCloser {
    int fd;
    ~DescriptorCloser() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) RefuseKeysFile(path, errno);
  if (S_ISDIR(info.st_mode)) RefuseKeysFile(path, EISDIR);
  if (!standardInput && !S_ISREG(info.st_mode))
    throw ProgramError(kFileNotFound, "cannot read the key script '" + path + "': it is " +
                                          KindOfFile(info.st_mode) +
                                          ", not a file (--keys-file - reads standard input)");
  if (!standardInput) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      ThrowIfStopSignalled();
      continue;
    }
    if (count < 0) RefuseKeysFile(path, errno);
    if (count == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(count) > kLargestKeyScriptBytes)
      throw UsageError("--keys-file " + path + ": the key script is larger than " +
                       std::to_string(kLargestKeyScriptBytes / (std::size_t{1024} * 1024)) +
                       " MiB");
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

std::vector<std::string> ScriptedKeys(const CommandLine& commandLine) {
  if (commandLine.keysFile.empty()) return commandLine.keys;
  return KeysFromScript(ReadKeyScriptFile(commandLine.keysFile),
                        "--keys-file " + commandLine.keysFile);
}

}  // namespace ebsim
