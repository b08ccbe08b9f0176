/*
 * Starts a program through posix_spawnp with a prepared environment and descriptors, then follows
 * it by process id through waitpid and /proc. Wait collects the end of the child and keeps it in
 * status_; running, Stop and the destructor rely on that stored result. Once it is set, the system
 * may reuse the process id, so Stop sends no signal after that.
 */
#include "window/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ebsim::window {
namespace {

[[nodiscard]] std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // Inherited entries named in changes are dropped here, so a changed variable is not listed
    // twice and one mapped to nullopt stays out.
    if (changes.count(name) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

// The pointers reach into the strings of texts, which must outlive them unchanged; the final null
// ends the list for posix_spawnp.
[[nodiscard]] std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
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
  // These two placeholders keep the indices in step with the stat line, so the state letter lands
  // at index 2.
  std::vector<std::string> fields{"pid", "comm"};
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = ChildEnvironment(options.environment);
  auto argumentPointers = Pointers(arguments);
  auto environmentPointers = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, options.outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1: stderr then shares that open file and its offset, so
  // the two streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.passFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.passFd, 3);
  const int error = posix_spawnp(&pid_, arguments[0].c_str(), &actions, nullptr,
                                 argumentPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(error);
  }
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::running() { return pid_ > 0 && !Wait(0).has_value(); }

std::optional<int> ChildProcess::Wait(double timeout_s) {
  // A child already collected cannot be waited for again, so the stored status is returned; after
  // a failed start this gives nullopt at once.
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // An exit with code 3 gives 3, while death by SIGKILL gives -1.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      return status_;
    }
    if (done < 0) {
      status_ = -1;
      return status_;
    }
    // Checked after waitpid, so a timeout of 0 still polls once, which is what running uses.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Stop() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (Wait(5)) return;
  kill(pid_, SIGKILL);
  (void)Wait(30);
}

double ChildProcess::cpuSeconds() const {
  const auto fields = StatFields(pid_);
  if (fields.size() < 16) return 0;
  // User and system time in clock ticks: 150 and 50 at 100 ticks per second give 2 seconds.
  const double ticks = std::stod(fields[13]) + std::stod(fields[14]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ChildProcess::peakMemory_kib() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(file, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

std::optional<int> RunToEnd(const std::vector<std::string>& argv,
                            const ChildProcess::Options& options, double timeout_s) {
  ChildProcess child(argv, options);
  const auto status = child.Wait(timeout_s);
  // On a timeout the test fails here, and the destructor of child then stops the program.
  if (!status) ADD_FAILURE() << argv[0] << " did not end within " << timeout_s << " s";
  return status;
}

}  // namespace ebsim::window
