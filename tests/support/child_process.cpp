#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ebsim {
namespace {

[[nodiscard]] std::vector<std::string> ChildEnvironment(const ChildProcess::Options& options) {
  std::vector<std::string> entries;
  if (!options.emptyEnvironment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      if (options.environment.count(name) == 0) entries.push_back(text);
    }
  }
  for (const auto& [name, value] : options.environment)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

[[nodiscard]] std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

[[nodiscard]] std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(file, line);
  // The command name in parentheses may hold blanks; the fields after it do not.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::vector<std::string> fields{"pid", "comm"};
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// An anonymous file in memory: what the child writes stays there for the
// test to read after it, and no reader can fall behind and block the writer.
[[nodiscard]] int MemoryFile(const char* name) { return memfd_create(name, MFD_CLOEXEC); }

[[nodiscard]] std::string ReadFromStart(int fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return bytes;
}

// In the child, between fork and exec: `fd` becomes descriptor `target`.
void MoveTo(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
    return;
  }
  dup2(fd, target);
  if (fd > 2) close(fd);
}

// In the child: `path` opened with `flags` becomes descriptor `target`; the
// child ends with 126 when it cannot be opened.
void OpenAs(const char* path, int flags, int target) {
  const int fd = open(path, flags, 0644);
  if (fd < 0) _exit(126);
  MoveTo(fd, target);
}

// In the child: stdin from the bytes held in `input` (when >= 0) or the input file.
void MoveInput(const ChildProcess::Options& options, int input) {
  if (input >= 0) {
    MoveTo(input, 0);
  } else if (!options.inputPath.empty()) {
    OpenAs(options.inputPath.c_str(), O_RDONLY, 0);
  }
}

// In the child: stdout as `options` asks; false when it stays the test's own.
[[nodiscard]] bool MoveOutput(const ChildProcess::Options& options, int outputFd) {
  if (options.outputToClosedPipe) {
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    close(ends[0]);
    MoveTo(ends[1], 1);
  } else if (options.captureOutput) {
    dup2(outputFd, 1);
  } else if (!options.outputPath.empty()) {
    OpenAs(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
  } else {
    return false;
  }
  return true;
}

// In the child: stderr as `options` asks, with stdout when no file is given
// and stdout was moved.
void MoveError(const ChildProcess::Options& options, int errorFd, bool outputMoved) {
  if (options.captureError) {
    dup2(errorFd, 2);
  } else if (options.errorPath) {
    if (!options.errorPath->empty())
      OpenAs(options.errorPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
  } else if (outputMoved) {
    dup2(1, 2);
  }
}

// In the child: the limits of `options`; the child ends with 125 when one
// cannot be set. `keptFd` stays open under a limit on open descriptors.
void SetLimits(const ChildProcess::Options& options, int keptFd) {
  if (options.fileSizeLimit) {
    if (!options.fileSizeSignalKept) ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  if (options.openFilesLimit) {
    // Only the three standard streams count against the limit.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keptFd) close(fd);
    const rlimit limit{*options.openFilesLimit, *options.openFilesLimit};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
  }
}

// In the child: runs `body` in the environment of `options` and ends with its result.
[[noreturn]] void RunBody(const std::function<int()>& body, const ChildProcess::Options& options) {
  if (options.emptyEnvironment) clearenv();
  for (const auto& [name, value] : options.environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  _exit(body());
}

// What the child is given of what was made before the fork.
struct ChildStart {
  int input;           // the held stdin bytes, or -1
  int outputFd;        // the captured stdout, or -1
  int errorFd;         // the captured stderr, or -1
  int startErrorRead;  // the pipe on which a failed exec sends its errno
  int startErrorWrite;
  const std::function<int()>* body;  // run instead of exec when given
  char** argv;
  char** envp;
};

// The child's half of the start: its streams, folder and limits as `options`
// asks, then the body or the program.
[[noreturn]] void RunChild(const ChildProcess::Options& options, const ChildStart& start) {
  close(start.startErrorRead);
  MoveInput(options, start.input);
  MoveError(options, start.errorFd, MoveOutput(options, start.outputFd));
  if (options.passFd >= 0) MoveTo(options.passFd, 3);
  if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(126);
  SetLimits(options, start.startErrorWrite);
  // A pipe whose reader is gone kills a writer that keeps SIGPIPE's default.
  ::signal(SIGPIPE, SIG_DFL);
  if (start.body != nullptr) {
    close(start.startErrorWrite);
    RunBody(*start.body, options);
  }
  execvpe(start.argv[0], start.argv, start.envp);
  const int error = errno;
  (void)!write(start.startErrorWrite, &error, sizeof error);
  _exit(127);
}

// `input` becomes a memory file holding `options.inputBytes`, read from its
// start (-1 when there are none); false, with ADD_FAILURE, when they cannot be held.
[[nodiscard]] bool HoldInput(const ChildProcess::Options& options, const std::string& what,
                             int& input) {
  input = -1;
  if (!options.inputBytes) return true;
  input = MemoryFile("stdin");
  const std::string& bytes = *options.inputBytes;
  if (input < 0 || write(input, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      lseek(input, 0, SEEK_SET) != 0) {
    ADD_FAILURE() << "cannot hold the input of " << what;
    if (input >= 0) close(input);
    return false;
  }
  return true;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  Start(&argv, nullptr, options);
}

ChildProcess::ChildProcess(const std::function<int()>& body, const Options& options) {
  Start(nullptr, &body, options);
}

void ChildProcess::Start(const std::vector<std::string>* argv, const std::function<int()>* body,
                         const Options& options) {
  // Everything the child needs is made before the fork; the child itself
  // only opens, moves and closes descriptors, sets limits and starts.
  std::vector<std::string> arguments = argv != nullptr ? *argv : std::vector<std::string>{};
  std::vector<std::string> environment = ChildEnvironment(options);
  auto argumentPointers = Pointers(arguments);
  auto environmentPointers = Pointers(environment);
  const std::string what = argv != nullptr && !argv->empty() ? (*argv)[0] : "a test function";

  int input = -1;
  if (!HoldInput(options, what, input)) return;
  if (options.captureOutput) outputFd_ = MemoryFile("stdout");
  if (options.captureError) errorFd_ = MemoryFile("stderr");
  int startError[2] = {-1, -1};
  if (pipe2(startError, O_CLOEXEC) != 0 || (options.captureOutput && outputFd_ < 0) ||
      (options.captureError && errorFd_ < 0)) {
    ADD_FAILURE() << "cannot start " << what << ": " << std::strerror(errno);
    if (input >= 0) close(input);
    return;
  }

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << what << ": " << std::strerror(errno);
    for (const int fd : {input, startError[0], startError[1]})
      if (fd >= 0) close(fd);
    return;
  }
  if (pid == 0)
    RunChild(options, ChildStart{input, outputFd_, errorFd_, startError[0], startError[1], body,
                                 argumentPointers.data(), environmentPointers.data()});

  close(startError[1]);
  if (input >= 0) close(input);
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(startError[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(startError[0]);
  pid_ = pid;
  if (got == static_cast<ssize_t>(sizeof error)) {
    (void)Wait(30);
    pid_ = -1;
    status_.reset();
    ADD_FAILURE() << "cannot start " << what << ": " << std::strerror(error);
  }
}

ChildProcess::~ChildProcess() {
  Stop();
  if (outputFd_ >= 0) close(outputFd_);
  if (errorFd_ >= 0) close(errorFd_);
}

bool ChildProcess::running() { return pid_ > 0 && !Wait(0).has_value(); }

std::optional<int> ChildProcess::Wait(double timeout_s) {
  if (pid_ <= 0) return -1;
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeout_s));
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      if (WIFSIGNALED(raw)) signal_ = WTERMSIG(raw);
      return status_;
    }
    if (done < 0 && errno != EINTR) {
      status_ = -1;
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ChildProcess::Stop() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (Wait(5)) return;
  kill(pid_, SIGKILL);
  (void)Wait(30);
}

std::string ChildProcess::output() const { return ReadFromStart(outputFd_); }

std::string ChildProcess::errorOutput() const { return ReadFromStart(errorFd_); }

double ChildProcess::cpuSeconds() const {
  const auto fields = StatFields(pid_);
  if (fields.size() < 16) return 0;
  const double ticks = std::stod(fields[13]) + std::stod(fields[14]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ChildProcess::peakMemory_kib() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(file, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

ProgramOutcome RunProgramToEnd(const std::vector<std::string>& argv,
                               const ChildProcess::Options& options, double timeout_s) {
  ProgramOutcome outcome;
  ChildProcess child(argv, options);
  if (child.pid() <= 0) return outcome;
  const auto status = child.Wait(timeout_s);
  if (!status) {
    outcome.timedOut = true;
    child.Stop();
  } else {
    outcome.status = *status;
    outcome.signal = child.signal();
  }
  outcome.out = child.output();
  outcome.err = child.errorOutput();
  return outcome;
}

std::optional<int> RunToEnd(const std::vector<std::string>& argv,
                            const ChildProcess::Options& options, double timeout_s) {
  ChildProcess child(argv, options);
  const auto status = child.Wait(timeout_s);
  if (!status) ADD_FAILURE() << argv[0] << " did not end within " << timeout_s << " s";
  return status;
}

}  // namespace ebsim
