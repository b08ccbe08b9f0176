#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace ebsim::window {

// A program the test started, known only by its process id. Whatever is still
// running when the object goes is killed by that id and waited for.
class ChildProcess {
 public:
  struct Options {
    // Set (or, with nullopt, removed) on top of the test's own environment.
    std::map<std::string, std::optional<std::string>> environment;
    std::string outputPath = "/dev/null";  // stdout and stderr go here
    int passFd = -1;                       // given to the child as its descriptor 3
  };

  // Starts `argv[0]` (searched in PATH) with `argv`; ADD_FAILURE and no
  // process when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running();
  // Waits at most timeout_s for the end: its exit status, -1 for a signal,
  // nullopt while it still runs.
  [[nodiscard]] std::optional<int> Wait(double timeout_s);
  // Ends it by its process id (SIGTERM, then SIGKILL) and waits.
  void Stop();

  // Processor time used so far, in seconds (user + system).
  [[nodiscard]] double cpuSeconds() const;
  // The most memory it held at once (VmHWM), in KiB.
  [[nodiscard]] long peakMemory_kib() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a program to its end (at most timeout_s) and gives its exit status.
[[nodiscard]] std::optional<int> RunToEnd(const std::vector<std::string>& argv,
                                          const ChildProcess::Options& options, double timeout_s);

}  // namespace ebsim::window
