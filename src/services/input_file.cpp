/*
 * Opens, inspects and reads files through POSIX descriptors. Construction ends either with an open
 * descriptor and its fstat result, or with no descriptor, so a caller asks IsOpen() before it uses
 * Info() or reads. ReadWhole repeats ReadSome, which handles interrupted reads, and both go on
 * from the descriptor's current offset: bytes taken earlier by ReadSome are not in what ReadWhole
 * gives.
 */
#include "services/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "services/stop_signal.h"

namespace ebsim {
namespace {

// How much a read takes at a time from a file whose size is not known.
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

}  // namespace

InputFile::InputFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    error_ = ENOENT;
    return;
  }
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  if (fstat(fd_, &info_) != 0) {
    // Kept before Close(), since close may itself change errno.
    error_ = errno;
    Close();
    return;
  }
  // With O_NONBLOCK left on, a read of a pipe that has a writer but no bytes yet would fail with
  // EAGAIN instead of waiting.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) static_cast<void>(fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK));
}

InputFile::InputFile(int fd, int error) : fd_(fd), error_(fd < 0 ? error : 0) {
  if (fd_ >= 0 && fstat(fd_, &info_) != 0) {
    error_ = errno;
    Close();
  }
}

InputFile InputFile::Adopted(int fd, int error) { return InputFile(fd, error); }

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), info_(other.info_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    info_ = other.info_;
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

long InputFile::ReadSome(char* into, std::size_t most, OnSignal onSignal) {
  for (;;) {
    const ssize_t count = read(fd_, into, most);
    if (count >= 0 || errno != EINTR) return static_cast<long>(count);
    if (onSignal == OnSignal::kStopFirst) ThrowIfStopSignalled();
  }
}

InputFile::Whole InputFile::ReadWhole(std::size_t mostBytes, OnSignal onSignal) {
  Whole whole;
  std::string& bytes = whole.bytes;
  // A regular file is read into room for its size looked at, in one call
  // that gives it all; the reads after it find its end, or what it grew by.
  if (IsRegular() && info_.st_size > 0)
    bytes.resize(std::min(static_cast<std::size_t>(info_.st_size), mostBytes + 1));
  std::size_t size = 0;
  char more[kChunkBytes];
  for (;;) {
    // Once the room is full, size equals bytes.size(), so what is appended lands right after the
    // bytes already read.
    const bool inPlace = size < bytes.size();
    const long count = inPlace ? ReadSome(bytes.data() + size, bytes.size() - size, onSignal)
                               : ReadSome(more, sizeof more, onSignal);
    if (count < 0) {
      whole.error = errno;
      break;
    }
    if (count == 0) break;
    if (!inPlace) bytes.append(more, static_cast<std::size_t>(count));
    size += static_cast<std::size_t>(count);
    // The room is one byte over the limit so that excess shows: with mostBytes 10, a file of 25
    // bytes gets room for 11, and reading 11 sets tooLarge.
    if (size > mostBytes) {
      whole.tooLarge = true;
      break;
    }
  }
  // Cuts off room never filled, when the file shrank or a read failed.
  bytes.resize(size);
  return whole;
}

std::string KindOfFile(unsigned mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  return "an unusual file";
}

}  // namespace ebsim
