#pragma once

// Counts of what a process holds, read from /proc: its open descriptors and
// its child processes. Leak checks compare them before and after.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace ebsim {

// The open descriptors of process `pid` (0 when it cannot be read).
[[nodiscard]] inline std::size_t OpenDescriptorsOf(pid_t pid) {
  std::size_t count = 0;
  std::error_code error;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    ++count;
  return count;
}

// The processes whose parent is process `pid` (zombies included).
[[nodiscard]] inline std::size_t ChildProcessesOf(pid_t pid) {
  const std::string parent = std::to_string(pid);
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::stringstream text;
    text << file.rdbuf();
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::string stat = text.str();
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, ppid;
    if (fields >> state >> ppid && ppid == parent) ++count;
  }
  return count;
}

}  // namespace ebsim
