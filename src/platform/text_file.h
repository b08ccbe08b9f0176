#pragma once

#include <string>

namespace ebsim {

// Sequential field-by-field reading of small text files, read as bytes.
// One file at a time; the program always uses file number 1.
class TextFiles {
 public:
  // Raises ProgramError 53 (file not found) or 76 (a directory of the path
  // does not exist), with a message naming the file.
  void OpenTextFile(int fileNumber, const std::string& name);
  // The next field by the field rules; ProgramError 62 when no data remain.
  [[nodiscard]] std::string ReadTextField(int fileNumber);
  void CloseAllFiles();

 private:
  std::string name_;
  std::string data_;       // the bytes up to the end of data (last byte or first Ctrl-Z)
  std::size_t position_ = 0;
  bool open_ = false;
};

}  // namespace ebsim
