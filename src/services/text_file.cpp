#include "services/text_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/program_error.h"
#include "core/text/printable_text.h"

namespace ebsim {
namespace {

constexpr std::size_t kMostFieldCharacters = 255;
constexpr char kEndOfFileMark = 26;  // Ctrl-Z

// The name as it can be shown in a message: control bytes become \xNN, so a
// name read from a damaged file cannot upset the terminal.
[[nodiscard]] std::string Shown(const std::string& name) { return ShownName(name); }

// The folder part of a path ("" when it has none; "/" for a file at the root).
[[nodiscard]] std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  const std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

[[nodiscard]] bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

ProgramError OpenFileError(const std::string& name, int error, const std::string& what) {
  const std::string prefix = "cannot open " + what + Shown(name) + ": ";
  if (error == ENOTDIR) return {kPathOrWriteError, prefix + "a part of the path is not a folder"};
  if (error == ENOENT) {
    const std::string folder = FolderOf(name);
    if (!folder.empty() && !IsFolder(folder))
      return {kPathOrWriteError, prefix + "the folder " + Shown(folder) + " does not exist"};
    return {kFileNotFound, prefix + "file not found"};
  }
  if (error == EACCES || error == EPERM) return {kFileNotFound, prefix + "permission denied"};
  if (error == EISDIR) return {kFileNotFound, prefix + "it is a folder, not a file"};
  if (error == EMFILE || error == ENFILE) return {kTooManyFiles, prefix + "too many open files"};
  return {kFileNotFound, prefix + std::strerror(error)};
}

namespace {

[[nodiscard]] bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

}  // namespace

TextFiles::TextFiles(std::size_t chunkBytes) : chunkBytes_(chunkBytes > 0 ? chunkBytes : 1) {}

TextFiles::~TextFiles() { Close(); }

void TextFiles::OpenTextFile(const std::string& name) { Open(name, FileKinds::kAny); }

void TextFiles::OpenDataFile(const std::string& name) { Open(name, FileKinds::kRegularOnly); }

void TextFiles::Open(const std::string& name, FileKinds kinds) {
  Close();
  if (name.find('\0') != std::string::npos)
    throw ProgramError(kFileNotFound, "cannot open " + Shown(name) +
                                          ": file not found (the name holds a NUL byte)");
  // Opened without waiting, so that a pipe with no writer reads as empty
  // instead of holding the program up; reads wait as usual afterwards.
  InputFile file(name);
  if (!file.IsOpen()) throw OpenFileError(name, file.OpenError());
  if (file.IsFolder()) throw OpenFileError(name, EISDIR);
  if (kinds == FileKinds::kRegularOnly && !file.IsRegular())
    throw ProgramError(kFileNotFound, "cannot open " + Shown(name) + ": it is " +
                                          KindOfFile(file.Info().st_mode) + ", not a file");
  open_ = true;
  file_.emplace(std::move(file));
  name_ = name;
}

void TextFiles::OpenTextBytes(std::string bytes, const std::string& name) {
  Close();
  open_ = true;
  memory_ = std::move(bytes);
  name_ = name;
}

void TextFiles::Close() {
  open_ = false;
  file_.reset();
  memory_.clear();
  memoryPosition_ = 0;
  name_.clear();
  buffer_.clear();
  position_ = 0;
  fileEnded_ = false;
  fieldsRead_ = 0;
}

std::string TextFiles::ReadChunk() {
  if (!file_) {
    std::string chunk = memory_.substr(memoryPosition_, chunkBytes_);
    memoryPosition_ += chunk.size();
    return chunk;
  }
  // Left as it is between reads: only the bytes a read gives are used.
  if (!readBuffer_) readBuffer_.reset(new char[chunkBytes_]);
  const long count = file_->ReadSome(readBuffer_.get(), chunkBytes_);
  if (count < 0)
    throw ProgramError(kInputPastEnd, "cannot read " + Shown(name_) + ": " + std::strerror(errno));
  return std::string(readBuffer_.get(), static_cast<std::size_t>(count));
}

void TextFiles::FillBuffer() {
  buffer_.erase(0, position_);
  position_ = 0;
  std::string chunk = ReadChunk();
  const std::size_t mark = chunk.find(kEndOfFileMark);
  const bool empty = chunk.empty();
  if (mark != std::string::npos) chunk.resize(mark);
  if (empty || mark != std::string::npos) fileEnded_ = true;
  buffer_ += chunk;
}

int TextFiles::Peek() {
  while (position_ == buffer_.size()) {
    if (fileEnded_) return kEndOfData;
    FillBuffer();
  }
  return static_cast<unsigned char>(buffer_[position_]);
}

void TextFiles::Skip() { ++position_; }

void TextFiles::ConsumeLineEnd() {
  if (Peek() == '\r') {
    Skip();
  } else {
    Skip();  // the line feed
    if (IsLineEnd(Peek())) Skip();
  }
  while (Peek() == '\n') Skip();
}

void TextFiles::ConsumeDelimiter() {
  fieldEndedLine_ = Peek() == kEndOfData;
  if (Peek() == ',') {
    Skip();
  } else if (IsLineEnd(Peek())) {
    ConsumeLineEnd();
    fieldEndedLine_ = true;
  }
}

std::string TextFiles::QuotedField() {
  Skip();  // the opening quote
  std::string field;
  for (int c = Peek(); c != kEndOfData && c != '"'; c = Peek()) {
    field += static_cast<char>(c);
    Skip();
    if (field.size() == kMostFieldCharacters) {
      fieldEndedLine_ = false;
      return field;
    }
  }
  if (Peek() == '"') Skip();
  while (Peek() == ' ' || Peek() == '\t' || Peek() == '"') Skip();
  ConsumeDelimiter();
  return field;
}

std::string TextFiles::PlainField() {
  std::string field;
  for (int c = Peek(); c != kEndOfData && c != ',' && !IsLineEnd(c); c = Peek()) {
    field += static_cast<char>(c);
    Skip();
    if (field.size() == kMostFieldCharacters) {
      fieldEndedLine_ = false;
      return field;
    }
  }
  ConsumeDelimiter();
  return field;
}

bool TextFiles::EndOfFile() {
  if (!open_) throw std::logic_error("no file is open");
  return Peek() == kEndOfData;
}

std::string TextFiles::ReadTextField() {
  if (!open_) throw std::logic_error("no file is open");
  if (Peek() == kEndOfData)
    throw ProgramError(kInputPastEnd, "cannot read field " + std::to_string(fieldsRead_ + 1) +
                                          " of " + Shown(name_) + ": input past end of file");
  ++fieldsRead_;
  while (Peek() == ' ') Skip();
  return Peek() == '"' ? QuotedField() : PlainField();
}

}  // namespace ebsim
