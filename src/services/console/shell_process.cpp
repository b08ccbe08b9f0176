#include "services/console/shell_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

#include "core/program_error.h"

extern char** environ;

namespace ebsim {
namespace {

constexpr const char* kDefaultInterpreter = "/bin/sh";
constexpr const char* kTerminalType = "TERM=xterm";
constexpr const char* kUtf8Locale = "LC_CTYPE=C.UTF-8";
// The programs a pager starts on a key: "!" runs a line through SHELL, "v"
// opens VISUAL or EDITOR. Each is replaced by a program that does nothing and
// fails, so that the help is no way out of the program into a shell or an
// editor; a pager that honours a secure mode of its own is told to use it.
constexpr std::array<const char*, 3> kEscapeVariables = {"SHELL", "VISUAL", "EDITOR"};
constexpr const char* kRefusingProgram = "/bin/false";
constexpr const char* kSecurePager = "LESSSECURE=1";
constexpr std::chrono::milliseconds kHangUpGrace{1000};
constexpr std::chrono::milliseconds kReapPoll{5};

bool IsMemoryShortage(int error) { return error == ENOMEM || error == EAGAIN || error == E2BIG; }

[[noreturn]] void StartFailed(int error, const std::string& interpreter) {
  if (error == EMFILE || error == ENFILE)
    throw ProgramError(kTooManyFiles, "too many open files to start the command interpreter " +
                                          interpreter + ": " + std::strerror(error));
  if (IsMemoryShortage(error))
    throw ProgramError(kOutOfMemory, "not enough memory to start the command interpreter " +
                                         interpreter + ": " + std::strerror(error));
  throw ProgramError(kFileNotFound,
                     "command interpreter not found: " + interpreter + ": " + std::strerror(error));
}

// openpty failing for want of a terminal device (no /dev/ptmx, no devpts on
// /dev/pts) is said as such: the interpreter itself was never looked for.
[[noreturn]] void NoTerminal(int error, const std::string& interpreter) {
  if (IsMemoryShortage(error)) StartFailed(error, interpreter);
  throw ProgramError(kFileNotFound,
                     std::string("no terminal device for the command interpreter (openpty: ") +
                         std::strerror(error) + "; is /dev/pts mounted?)");
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (folder.empty()) folder = ".";
    std::string candidate = folder;
    candidate += "/";
    candidate += name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return name;
    rest.remove_prefix(colon + 1);
  }
}

bool HasName(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

bool IsEscapeVariable(const std::string& entry) {
  for (const char* name : kEscapeVariables)
    if (HasName(entry, name)) return true;
  return false;
}

void SetCloseOnExec(int fd) { (void)fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

void SetNonBlocking(int fd) { (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeInterpreter(int slave, int errorPipe, const char* path, char* const* argv,
                                    char* const* envp) {
  (void)setsid();
  (void)ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) (void)dup2(slave, fd);
  if (slave > 2) (void)close(slave);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) (void)sigaction(signal, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  (void)sigprocmask(SIG_SETMASK, &none, nullptr);
  // Descriptors of the program (window, log, files) are not the command's.
  (void)close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, envp);
  const int error = errno;
  (void)!write(errorPipe, &error, sizeof error);
  _exit(127);
}

// The state and the process group of a process, from /proc/PID/stat.
struct ProcessStat {
  char state = '?';
  pid_t group = -1;
};

bool ReadProcessStat(const std::string& pid, ProcessStat& out) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  // The name in parentheses may itself hold blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  char state = '?';
  long parent = 0, group = 0;
  if (std::sscanf(line.c_str() + close + 2, "%c %ld %ld", &state, &parent, &group) != 3)
    return false;
  out.state = state;
  out.group = static_cast<pid_t>(group);
  return true;
}

// The calls in which a sleeping process waits for input.
bool IsInputWait(long call) {
  switch (call) {
    case SYS_read:
    case SYS_readv:
    case SYS_pselect6:
    case SYS_ppoll:
    case SYS_epoll_pwait:
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
      return true;
    default:
      return false;
  }
}

// Whether a sleeping process sleeps in a call that waits for input. Where the
// system does not tell which call a process is in, any sleep counts.
bool AwaitsInput(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/syscall");
  long call = -1;
  if (!(file >> call)) return true;
  return IsInputWait(call);
}

}  // namespace

std::string CommandInterpreter(const char* comspec) {
  std::string name = comspec != nullptr ? comspec : "";
  name.erase(0, name.find_first_not_of(" \t"));
  if (name.empty()) return kDefaultInterpreter;
  if (name.find('/') != std::string::npos) return name;
  return FindInPath(name);
}

std::vector<std::string> CommandEnvironment(const std::vector<std::string>& inherited) {
  std::vector<std::string> out;
  bool localeSet = false;
  for (const std::string& entry : inherited) {
    if (HasName(entry, "TERM") || HasName(entry, "LINES") || HasName(entry, "COLUMNS")) continue;
    if (IsEscapeVariable(entry) || HasName(entry, "LESSSECURE")) continue;
    if (HasName(entry, "LC_ALL") || HasName(entry, "LC_CTYPE") || HasName(entry, "LANG"))
      localeSet = localeSet || entry.find('=') + 1 < entry.size();
    out.push_back(entry);
  }
  out.emplace_back(kTerminalType);
  for (const char* name : kEscapeVariables)
    out.push_back(std::string(name) + "=" + kRefusingProgram);
  out.emplace_back(kSecurePager);
  if (!localeSet) out.emplace_back(kUtf8Locale);
  return out;
}

ShellProcess::ShellProcess(const std::string& interpreter, const std::string& command, int rows,
                           int columns) {
  std::vector<std::string> inherited;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    inherited.emplace_back(*entry);
  const std::vector<std::string> environment = CommandEnvironment(inherited);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::string dashC = "-c";
  std::vector<char*> argv = {const_cast<char*>(interpreter.c_str()), dashC.data(),
                             const_cast<char*>(command.c_str()), nullptr};

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) NoTerminal(errno, interpreter);
  SetCloseOnExec(master_);
  SetCloseOnExec(slave_);
  SetNonBlocking(master_);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    (void)close(master_);
    (void)close(slave_);
    StartFailed(error, interpreter);
  }

  // No signal handler of the program may run in the child before it has
  // put every signal back to its default.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pid_ = fork();
  if (pid_ == 0)
    BecomeInterpreter(slave_, errorPipe[1], interpreter.c_str(), argv.data(), envp.data());
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  (void)close(errorPipe[1]);

  int execError = 0;
  if (pid_ < 0) {
    execError = forkError;
  } else {
    ssize_t got;
    do got = read(errorPipe[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof execError)) execError = 0;
  }
  (void)close(errorPipe[0]);
  if (execError == 0) return;

  if (pid_ > 0) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  (void)close(master_);
  (void)close(slave_);
  StartFailed(execError, interpreter);
}

ShellProcess::~ShellProcess() {
  if (pid_ > 0) {
    if (!reaped_) HangUp();
    // What the command left running in its group goes with the terminal, as
    // at a hang-up. The group's number is not reused while any member lives.
    (void)kill(-pid_, SIGHUP);
  }
  if (slave_ >= 0) (void)close(slave_);
  if (master_ >= 0) (void)close(master_);
}

void ShellProcess::HangUp() {
  (void)kill(-pid_, SIGHUP);
  (void)kill(pid_, SIGHUP);
  (void)kill(-pid_, SIGCONT);
  const auto deadline = std::chrono::steady_clock::now() + kHangUpGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = waitpid(pid_, nullptr, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      reaped_ = true;
      return;
    }
    std::this_thread::sleep_for(kReapPoll);
  }
  // An interpreter that ignores the hang-up is ended for good.
  (void)kill(-pid_, SIGKILL);
  (void)kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

bool ShellProcess::Ended() {
  if (reaped_) return true;
  const pid_t done = waitpid(pid_, nullptr, WNOHANG);
  if (done == pid_ || (done < 0 && errno == ECHILD)) reaped_ = true;
  return reaped_;
}

bool ShellProcess::InputTaken() const {
  int waiting = 0;
  return ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0;
}

std::size_t ShellProcess::UnreadInputAtEnd() {
  if (slave_ < 0) return 0;
  // Without line editing the terminal counts the bytes of an unfinished line too.
  termios modes{};
  if (tcgetattr(slave_, &modes) == 0) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    (void)tcsetattr(slave_, TCSANOW, &modes);
  }
  int waiting = 0;
  if (ioctl(slave_, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<std::size_t>(waiting);
}

bool ShellProcess::ForegroundAwaitsInput() const {
  const pid_t foreground = tcgetpgrp(master_);
  if (foreground <= 0) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool anyRunning = false, anyAwaiting = false;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    ProcessStat process;
    if (!ReadProcessStat(entry->d_name, process) || process.group != foreground) continue;
    if (process.state != 'S') {
      anyRunning = true;
      break;
    }
    anyAwaiting = anyAwaiting || AwaitsInput(entry->d_name);
  }
  closedir(proc);
  return anyAwaiting && !anyRunning;
}

void ShellProcess::ReleaseCommandSide() {
  if (slave_ < 0) return;
  (void)close(slave_);
  slave_ = -1;
}

}  // namespace ebsim
