#pragma once

#include <exception>
#include <string>

namespace ebsim {

// How a session ended: status 0 with no message is a normal end.
struct Ending {
  int status = 0;
  std::string message;  // without the "ebsim: " in front
};

// The status of a bad command line or page address (UsageError).
inline constexpr int kUsageStatus = 2;
// The status of an ending that is a fault of the program itself, not of its
// input: no ProgramError number stands for it.
inline constexpr int kInternalFaultStatus = 70;

// The ending that `failure`, thrown out of a session, stands for, the same in
// every front end: the exit key, a closed window or a script used up end
// normally; a stop signal ends with 128 + its number; a ProgramError with its
// code ("error N: ..."); a UsageError with 2; no memory with 7; anything else
// is an internal fault (70).
[[nodiscard]] Ending EndingOf(const std::exception_ptr& failure);

}  // namespace ebsim
