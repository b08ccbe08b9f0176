#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "services/input_file.h"

namespace ebsim {

class ProgramError;

// The error of a file `name` that could not be opened, errno `error`: 76 when
// a folder of the path is missing or is no folder, 67 when no file
// descriptor is left, 53 for every other failure. The message names the
// file, after `what` ("the observations "), and the failure.
[[nodiscard]] ProgramError OpenFileError(const std::string& name, int error,
                                         const std::string& what = "");

// Sequential field-by-field reading of small text files, read as bytes (code
// page 437, nothing converted), one file at a time. The file is read in chunks as the fields need
// it, so a file of any size (or a device that never ends) costs only what is read of it.
class TextFiles {
 public:
  static constexpr std::size_t kDefaultChunkBytes = 64 * 1024;

  // `chunkBytes` (at least 1) is how much one read takes from the file.
  explicit TextFiles(std::size_t chunkBytes = kDefaultChunkBytes);
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;
  ~TextFiles();

  // Opens the named file (relative to the working directory unless it carries
  // a path) for reading from its beginning; a file open before is closed.
  // Raises ProgramError 76 when a folder of the path does not exist or a part
  // of it is not a folder, and 53 for every other failure (no such file,
  // permission denied, a folder, a name holding a NUL byte); the message
  // names the file and the failure.
  void OpenTextFile(const std::string& name);

  // OpenTextFile for a data file of the program, which must be a regular
  // file (or a link to one): a FIFO, a socket or a device is refused at once
  // with ProgramError 53, never waited on or read without end.
  void OpenDataFile(const std::string& name);

  // Opens `bytes` for reading as if they were the contents of a file called
  // `name` (the name is only shown in messages): read in the same chunks, by
  // the same rules, with the same errors.
  void OpenTextBytes(std::string bytes, const std::string& name);

  // The next field by the field rules: blanks in front skipped (tabs kept),
  // a quoted field may hold commas and line ends, a comma or a line end ends
  // a field, at most 255 characters, the data end at the last byte or the
  // first Ctrl-Z. ProgramError 62 when no data remain (or the file cannot be
  // read). std::logic_error when no file is open.
  [[nodiscard]] std::string ReadTextField();

  // True when no field remains to be read: the data have ended (after the
  // line end of the last field). std::logic_error as for ReadTextField.
  [[nodiscard]] bool EndOfFile();

  // Whether the field read last ended its line: a line end or the end of the
  // data came after it, not a comma (nor the 255-character cut).
  [[nodiscard]] bool FieldEndedLine() const { return fieldEndedLine_; }

  // Closes the open file; nothing happens when none is open.
  void Close();

 private:
  static constexpr int kEndOfData = -1;

  // Which files Open takes: any that can be read, or regular files only.
  enum class FileKinds { kAny, kRegularOnly };
  void Open(const std::string& name, FileKinds kinds);
  [[nodiscard]] int Peek();  // the next byte 0..255, or kEndOfData
  void Skip();               // passes over the byte Peek gave
  void FillBuffer();
  [[nodiscard]] std::string ReadChunk();  // "" at the end of the file
  void ConsumeLineEnd();                  // at a CR or LF
  void ConsumeDelimiter();                // at a comma, CR or LF; anything else stays
  [[nodiscard]] std::string QuotedField();
  [[nodiscard]] std::string PlainField();

  std::size_t chunkBytes_;
  bool open_ = false;
  std::optional<InputFile> file_;  // the file, or none when the bytes are in memory
  std::string memory_;
  std::unique_ptr<char[]> readBuffer_;  // one chunk of the file, made at the first read
  std::size_t memoryPosition_ = 0;
  std::string name_;
  std::string buffer_;  // bytes read from the file and not yet taken
  std::size_t position_ = 0;
  bool fileEnded_ = false;  // the last byte or a Ctrl-Z is in the buffer
  int fieldsRead_ = 0;
  bool fieldEndedLine_ = false;
};

}  // namespace ebsim
