#include "services/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace ebsim {
namespace {

[[nodiscard]] bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The folder part of a path, "." when it has none.
[[nodiscard]] std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[nodiscard]] std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets from open(2): 0666 less the umask.
[[nodiscard]] mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

int OpenFailureCode(int error, int otherwise) {
  return error == EMFILE || error == ENFILE ? kTooManyFiles : otherwise;
}

OutputFile::OutputFile(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
  struct stat target {};
  const bool exists = stat(path_.c_str(), &target) == 0;
  const bool special = StartsWith(path_, "/dev/") || StartsWith(path_, "/proc/");
  if ((exists && !S_ISREG(target.st_mode)) || (exists && special)) {
    // Written in place: a reader of a FIFO, a terminal or a device sees the
    // bytes as they come. A FIFO waits for its reader here, as usual.
    const int flags = O_WRONLY | O_CLOEXEC | (S_ISREG(target.st_mode) ? O_TRUNC : 0);
    const int fd = open(path_.c_str(), flags);
    if (fd < 0) throw Error(errno);
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
      const int error = errno;
      close(fd);
      throw Error(error);
    }
    return;
  }
  // The temporary goes beside the file a link points to, so that the rename
  // replaces that file and the link stays a link.
  std::string real = path_;
  if (exists) {
    char resolved[PATH_MAX];
    if (realpath(path_.c_str(), resolved) != nullptr) real = resolved;
  }
  std::string pattern = FolderOf(real) + "/." + NameOf(real) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw Error(errno);
  temporary_ = name.data();
  real_ = real;
  (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
  // The file keeps the mode of the one it replaces, or gets a new file's.
  (void)fchmod(fd, exists ? static_cast<mode_t>(target.st_mode & 07777) : NewFileMode());
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    temporary_.clear();
    throw Error(error);
  }
}

OutputFile::~OutputFile() { Abandon(); }

ProgramError OutputFile::Error(int error, const std::string& reason) const {
  const int code = reason.empty() ? OpenFailureCode(error, kPathOrWriteError) : kPathOrWriteError;
  return ProgramError(
      code, "cannot write " + what_ + " '" + path_ +
                "': " + (reason.empty() ? std::strerror(error != 0 ? error : EIO) : reason));
}

void OutputFile::Write(const std::string& bytes) {
  if (file_ == nullptr) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::ferror(file_) == 0)
    return;
  const int error = errno;
  Abandon();
  throw Error(error);
}

void OutputFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void OutputFile::Abandon() {
  Close();
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::Commit() {
  if (file_ == nullptr) return;
  errno = 0;
  int error = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) error = errno != 0 ? errno : EIO;
  // Synced before the rename, so that after a crash the name holds the old
  // file or the whole new one.
  if (error == 0 && !temporary_.empty() && fsync(fileno(file_)) != 0 && errno != EINVAL)
    error = errno;
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && !temporary_.empty() && std::rename(temporary_.c_str(), real_.c_str()) != 0)
    error = errno;
  if (error != 0) {
    Abandon();
    throw Error(error);
  }
  temporary_.clear();
}

}  // namespace ebsim
