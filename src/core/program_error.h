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
  // A file of observations that holds no light curve the program can use.
  kBadObservations = 65,
  kTooManyFiles = 67,  // the process or the system has no file descriptor left
  // A folder of the path does not exist, or a file cannot be written: a full
  // disk, a size limit, a closed pipe.
  kPathOrWriteError = 76,
};

// Every exit status of the program and its meaning, in the order --help
// lists them; the manual (docs/manual.md) and the man page give the same list.
struct ExitStatusMeaning {
  int status;
  std::string_view meaning;
};

inline constexpr int kNormalEnd = 0;
inline constexpr int kBadCommandLine = 2;  // main prints the usage on stderr

// A session ended by a signal ends with 128 + the signal's number, as a shell
// reports a program killed by it, but only after the program has ended cleanly.
inline constexpr int kSignalStatusBase = 128;
inline constexpr int kHangUpStatus = kSignalStatusBase + 1;      // SIGHUP
inline constexpr int kInterruptStatus = kSignalStatusBase + 2;   // SIGINT
inline constexpr int kQuitStatus = kSignalStatusBase + 3;        // SIGQUIT
inline constexpr int kTerminateStatus = kSignalStatusBase + 15;  // SIGTERM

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
     "interpreter), or it is a pipe, a device or a socket where a file belongs"},
    {kInputPastEnd, "a file ended before all its fields were read"},
    {kBadObservations,
     "a file of observations (--observed) holds no light curve that can be used: no time or "
     "flux column, no usable row, too large, or not a light curve at all"},
    {kTooManyFiles, "too many open files: no file descriptor was left to open a file"},
    {kPathOrWriteError,
     "a folder of a path was not found; a --export, --screenshot or --log file or standard "
     "output that cannot be written (a full disk, a size limit, a closed pipe): the file keeps "
     "what it held before"},
    {kHangUpStatus, "ended by SIGHUP (the terminal closed); the screenshot is written"},
    {kInterruptStatus, "ended by SIGINT (Ctrl-C); the screenshot is written"},
    {kQuitStatus, "ended by SIGQUIT; the screenshot is written"},
    {kTerminateStatus, "ended by SIGTERM; the screenshot is written"},
};

class ProgramError : public std::runtime_error {
 public:
  ProgramError(ErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  [[nodiscard]] ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

// Thrown from any platform call when the user closes the window: a normal end.
struct WindowClosed {};

// Thrown when a headless key script is used up and the program would wait: a normal end.
struct ScriptEnded {};

// Thrown between the steps of a session after SIGINT, SIGTERM, SIGHUP or
// SIGQUIT: the session ends as at the end of its keys, with the status
// 128 + `signal`, and the files it writes are not put in place.
struct StopSignalled {
  int signal;
};

}  // namespace ebsim
