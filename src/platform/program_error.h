#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ebsim {

// The error numbers with which a failing platform service ends the program.
// main prints "ebsim: error N: message" and exits with N as the status.
enum ErrorCode : int {
  kInvalidArgument = 5,  // a graphics call or a tone the layer refuses
  kOutOfMemory = 7,      // the command interpreter could not be started for want of memory
  kFileNotFound = 53,
  kInputPastEnd = 62,
  kPathNotFound = 76,  // a directory of the path does not exist
  // A file of observations that holds no light curve the program can use.
  kBadObservations = 65,
};

// Every exit status of the program and its meaning, in the order --help
// lists them; the README and the man page give the same list.
struct ExitStatusMeaning {
  int status;
  std::string_view meaning;
};

inline constexpr int kNormalEnd = 0;
inline constexpr int kBadCommandLine = 2;  // main prints the usage on stderr

inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kNormalEnd,
     "a normal end: the s key, the window closed, the key script used up; also after --help "
     "and --version"},
    {kBadCommandLine, "a bad command line (the usage is printed on stderr)"},
    {kInvalidArgument,
     "the window cannot be opened (no display: use --headless), an invalid argument to the "
     "graphics layer or the tone, or a preset that is not entries only"},
    {kOutOfMemory,
     "not enough memory (also: the command interpreter could not be started for want of it)"},
    {kFileNotFound,
     "a file was not found (Config.ecl, the texts file, the key script, the command "
     "interpreter)"},
    {kInputPastEnd, "a file ended before all its fields were read"},
    {kBadObservations,
     "a file of observations (--observed) holds no light curve that can be used: no time or "
     "flux column, no usable row, too large, or not a light curve at all"},
    {kPathNotFound,
     "a folder of a path was not found; a --log or --export file that cannot be written"},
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
