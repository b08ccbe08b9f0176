#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace ebsim {

// A file opened for reading, its descriptor owned: closed when the object
// goes, whichever way. It is opened without waiting, so that a FIFO without
// a writer cannot hold the program up at the open, and what was opened is
// looked at (fstat) before a byte is read; reads then wait as usual. Each
// user words its own messages from what the object tells: the errno of a
// failed open, the kind of file, the errno of a failed read.
class InputFile {
 public:
  // Opens `path`; IsOpen() tells whether that worked, OpenError() why not.
  // A name holding a NUL byte is no file (ENOENT).
  explicit InputFile(const std::string& path);
  // Takes over a descriptor opened elsewhere (a copy of standard input),
  // as it is; `fd` < 0 is the failure of errno `error`.
  [[nodiscard]] static InputFile Adopted(int fd, int error = 0);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  // The errno of the open or of the look at what was opened; 0 when open.
  [[nodiscard]] int OpenError() const { return error_; }
  // What was opened (st_mode, st_size); of an open file only.
  [[nodiscard]] const struct stat& Info() const { return info_; }
  [[nodiscard]] bool IsRegular() const { return S_ISREG(info_.st_mode); }
  [[nodiscard]] bool IsFolder() const { return S_ISDIR(info_.st_mode); }

  // What a signal does to a read it interrupts: it is tried again, or the
  // program's stop is first looked at (ThrowIfStopSignalled), so that a stop
  // ends a wait for a pipe.
  enum class OnSignal { kReadOn, kStopFirst };

  // Up to `most` bytes into `into`: their count, 0 at the end of the file,
  // -1 with errno set when the read fails.
  [[nodiscard]] long ReadSome(char* into, std::size_t most, OnSignal onSignal = OnSignal::kReadOn);

  // The rest of the file, read whole, in one read for a regular file whose
  // size is known: at most `mostBytes`; a file that is larger, or grows
  // past it while it is read, stops the reading once more than that is read.
  struct Whole {
    std::string bytes;      // as far as read
    int error = 0;          // the errno of a read that failed, else 0
    bool tooLarge = false;  // more than mostBytes were read (bytes holds them)
  };
  [[nodiscard]] Whole ReadWhole(std::size_t mostBytes, OnSignal onSignal = OnSignal::kReadOn);

 private:
  InputFile(int fd, int error);
  void Close();

  int fd_ = -1;
  int error_ = 0;
  struct stat info_ {};
};

// What a file of mode `mode` (st_mode) is, for messages: "a FIFO", "a socket",
// "a character device", "a block device", "a folder".
[[nodiscard]] std::string KindOfFile(unsigned mode);

}  // namespace ebsim
