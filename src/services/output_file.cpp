#include "services/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/stop_signal.h"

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

// The umask, read without setting it: umask(2) tells it only by changing
// it, for a moment, for every thread of the process. Linux gives it in
// /proc/self/status ("Umask:\t0022"); where that cannot be read, 022, the
// usual one.
[[nodiscard]] mode_t CurrentUmask() {
  constexpr mode_t kUsualUmask = 022;
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kUsualUmask;
  std::string status;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    status.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  constexpr std::string_view kField = "\nUmask:";
  const std::size_t at = status.find(kField);
  if (at == std::string::npos) return kUsualUmask;
  const char* digits = status.c_str() + at + kField.size();
  char* end = nullptr;
  const unsigned long mask = std::strtoul(digits, &end, 8);
  if (end == digits || mask > 0777) return kUsualUmask;
  return static_cast<mode_t>(mask);
}

// The mode a new file gets from open(2): 0666 less the umask.
[[nodiscard]] mode_t NewFileMode() { return static_cast<mode_t>(0666 & ~CurrentUmask()); }

// Where writing `path` lands: the path itself, or, when it is a link, the
// file the link leads to, made when it is not there yet (a link that leads
// nowhere is followed as far as it goes, as open(2) follows it). A loop of
// links, or links more than the system follows, is ELOOP.
[[nodiscard]] std::string LinkTarget(const std::string& path, int& error) {
  std::string at = path;
  for (int links = 0; links < 40; ++links) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t size = readlink(at.c_str(), target.data(), PATH_MAX);
    if (size < 0) {
      error = errno;
      return at;
    }
    const std::string next(target.data(), static_cast<std::size_t>(size));
    if (next.front() == '/') {
      at = next;
    } else {
      at = FolderOf(at);
      at += "/";
      at += next;
    }
  }
  error = ELOOP;
  return at;
}

// Opens a FIFO, a terminal or a device for writing. A FIFO waits for its
// reader here, as usual, until a stop signal comes; after one it waits no
// more (a FIFO without a reader is then ENXIO).
[[nodiscard]] int OpenDirect(const std::string& path, bool truncate) {
  const int flags = O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  for (;;) {
    const bool stopping = StopSignalReceived() != 0;
    const int fd = open(path.c_str(), flags | (stopping ? O_NONBLOCK : 0));
    if (fd >= 0) {
      if (stopping) (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != EINTR) return -1;
    ThrowIfStopSignalled();
  }
}

}  // namespace

ErrorCode OpenFailureCode(int error, ErrorCode otherwise) {
  return error == EMFILE || error == ENFILE ? kTooManyFiles : otherwise;
}

OutputFile::OutputFile(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
  struct stat target {};
  const bool exists = stat(path_.c_str(), &target) == 0;
  const int statError = exists ? 0 : errno;
  if (statError == ELOOP) throw Error(ELOOP);
  const bool special = StartsWith(path_, "/dev/") || StartsWith(path_, "/proc/");
  if ((exists && !S_ISREG(target.st_mode)) || (exists && special)) {
    // Written in place: a reader of a FIFO, a terminal or a device sees the
    // bytes as they come.
    const int fd = OpenDirect(path_, S_ISREG(target.st_mode));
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
  // A link that leads to no file yet makes the file it leads to, as a link
  // to a file replaces that file: every link is followed, never replaced.
  std::string real = path_;
  if (exists) {
    char resolved[PATH_MAX];
    if (realpath(path_.c_str(), resolved) != nullptr) real = resolved;
  } else {
    int linkError = 0;
    real = LinkTarget(path_, linkError);
    if (linkError != 0) throw Error(linkError);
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
  const ErrorCode code =
      reason.empty() ? OpenFailureCode(error, kPathOrWriteError) : kPathOrWriteError;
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
  if (error == EINTR) ThrowIfStopSignalled();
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
    if (error == EINTR) ThrowIfStopSignalled();
    throw Error(error);
  }
  temporary_.clear();
}

}  // namespace ebsim
