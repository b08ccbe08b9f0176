#pragma once

// The one way the tests start another program (or a copy of the test process
// running a function): arguments, environment changes, working folder,
// standard streams from and to files or captured, limits, and a time limit
// after which it is killed by its process id.

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ebsim {

// A program the test started, known only by its process id. Whatever is still
// running when the object goes is killed by that id and waited for.
class ChildProcess {
 public:
  struct Options {
    // Set (or, with nullopt, removed) on top of the test's own environment,
    // or on top of nothing with `emptyEnvironment`.
    std::map<std::string, std::optional<std::string>> environment;
    bool emptyEnvironment = false;
    std::string workingFolder;  // "" keeps the test's own

    // The standard streams: files ("" keeps the test's own stream). stdin
    // takes `inputBytes` instead of `inputPath` when they are given; stderr
    // goes with stdout unless `errorPath` is given.
    std::string inputPath = "/dev/null";
    std::optional<std::string> inputBytes;
    std::string outputPath = "/dev/null";
    std::optional<std::string> errorPath;
    // Kept in memory instead of a file, for output() and errorOutput(); with
    // captureOutput alone, stderr is captured together with stdout.
    bool captureOutput = false;
    bool captureError = false;
    // stdout is a pipe whose reader is gone (SIGPIPE at its default).
    bool outputToClosedPipe = false;

    int passFd = -1;  // given to the child as its descriptor 3

    // A limit on the size of the files it writes; SIGXFSZ ignored (so that a
    // write past it fails with EFBIG as on a full disk) unless
    // `fileSizeSignalKept`.
    std::optional<rlim_t> fileSizeLimit;
    bool fileSizeSignalKept = false;
    // A limit on its open descriptors; only the three standard streams are
    // open when it starts.
    std::optional<rlim_t> openFilesLimit;
  };

  // Starts `argv[0]` (searched in PATH when it holds no '/') with `argv`;
  // ADD_FAILURE and no process when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  // Runs `body` in a copy of the test process; its result is the exit status.
  ChildProcess(const std::function<int()>& body, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running();
  // Waits at most timeout_s for the end: its exit status, -1 for a signal (or
  // no process), nullopt while it still runs.
  [[nodiscard]] std::optional<int> Wait(double timeout_s);
  // The signal that ended it, when one did.
  [[nodiscard]] std::optional<int> signal() const { return signal_; }
  // Ends it by its process id (SIGTERM, then SIGKILL) and waits.
  void Stop();

  // What it wrote to a captured stdout (and stderr, when captured together)
  // and to a captured stderr, so far.
  [[nodiscard]] std::string output() const;
  [[nodiscard]] std::string errorOutput() const;

  // Processor time used so far, in seconds (user + system).
  [[nodiscard]] double cpuSeconds() const;
  // The most memory it held at once (VmHWM), in KiB.
  [[nodiscard]] long peakMemory_kib() const;

 private:
  void Start(const std::vector<std::string>* argv, const std::function<int()>* body,
             const Options& options);

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::optional<int> signal_;
  int outputFd_ = -1;  // the captured streams, read back from their start
  int errorFd_ = -1;
};

// What a program run to its end left.
struct ProgramOutcome {
  int status = -1;  // exit status; -1: ended by a signal, killed at the time limit, not started
  std::optional<int> signal;
  bool timedOut = false;
  std::string out;  // the captured stdout ("" when not captured)
  std::string err;  // the captured stderr ("" when not captured)
};

// Runs a program to its end, at most timeout_s; one still running then is
// killed by its process id. No failure is reported: the caller checks.
[[nodiscard]] ProgramOutcome RunProgramToEnd(const std::vector<std::string>& argv,
                                             const ChildProcess::Options& options,
                                             double timeout_s);

// Runs a program to its end (at most timeout_s) and gives its exit status;
// ADD_FAILURE when it did not end in time.
[[nodiscard]] std::optional<int> RunToEnd(const std::vector<std::string>& argv,
                                          const ChildProcess::Options& options, double timeout_s);

}  // namespace ebsim
