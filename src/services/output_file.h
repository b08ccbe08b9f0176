#pragma once

#include <cstdio>
#include <string>

#include "core/program_error.h"

namespace ebsim {

// A file the program writes, whole or not at all. A path that names a
// regular file, or nothing yet, is written to a new temporary file in the
// same folder, which Commit renames over the path once every byte is written,
// flushed and synced; until then, and for good when the writing fails or the
// session is cut short, the path keeps what it held before. A path that
// names something else that exists (a FIFO, a terminal, /dev/stdout, any
// path under /dev or /proc) is written directly, as any Unix tool writes it.
//
// Only the temporary is ever removed, never the path: a device node, a link
// or an earlier file at the path stays as it was.
class OutputFile {
 public:
  // `what` names the file in messages ("the table", "the log"). Every
  // failure to open is ProgramError 76 "cannot write WHAT 'PATH': reason"
  // (67 when no file descriptor is left).
  OutputFile(std::string path, std::string what);
  // Without a Commit the temporary is closed and removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The stream to write to; its writes are the caller's to check.
  [[nodiscard]] std::FILE* stream() const { return file_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // True when the path is written directly, not through a temporary.
  [[nodiscard]] bool direct() const { return temporary_.empty(); }

  // Writes all of `bytes`; ProgramError 76 naming the file when that fails.
  void Write(const std::string& bytes);

  // Flushes and closes the file and puts it in place. Every step is checked:
  // a full disk, a size limit, a closed pipe or a folder that went away is
  // ProgramError 76 naming the file, and the temporary is removed. A second
  // call, or a call after Abandon, does nothing.
  void Commit();
  // Closes the file; a temporary is removed and the path left as it was.
  void Abandon();

  // The error of this file, "cannot write WHAT 'PATH': reason".
  [[nodiscard]] ProgramError Error(int error, const std::string& reason = "") const;

 private:
  void Close();

  std::string path_;
  std::string what_;
  std::string temporary_;  // "" when the path is written directly
  std::string real_;       // what the temporary is renamed to: the path, links resolved
  std::FILE* file_ = nullptr;
};

// The status of a failure to make or open a file: 67 when it is for want of
// file descriptors (EMFILE, ENFILE), else `otherwise`.
[[nodiscard]] ErrorCode OpenFailureCode(int error, ErrorCode otherwise);

}  // namespace ebsim
