#pragma once

#include <stdexcept>
#include <string>

namespace ebsim {

// The error numbers with which a failing platform service ends the program.
// main prints "ebsim: error N: message" and exits with N as the status.
enum ErrorCode : int {
  kInvalidArgument = 5,  // a graphics call or a tone the layer refuses
  kOutOfMemory = 7,      // the command interpreter could not be started for want of memory
  kFileNotFound = 53,
  kInputPastEnd = 62,
  kPathNotFound = 76,  // a directory of the path does not exist
};

class ProgramError : public std::runtime_error {
 public:
  ProgramError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  [[nodiscard]] int code() const { return code_; }

 private:
  int code_;
};

// Thrown from any platform call when the user closes the window: a normal end.
struct WindowClosed {};

// Thrown when a headless key script is used up and the program would wait: a normal end.
struct ScriptEnded {};

}  // namespace ebsim
