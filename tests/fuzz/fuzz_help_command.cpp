// The help file name as the shell sees it. The case is a help file name; the
// command line the help viewer builds from it is run by /bin/sh with the
// pager replaced by a shell function that writes back the arguments it got,
// each with its length in bytes. The pager must get exactly "-e", "--" and
// the name, whatever the name holds: blanks, quotes, $, backquotes, line ends
// and any other byte stay part of it, and nothing else runs.
//
// The stand-in also does what a pager's escape keys do, in the environment the
// program gives the command: "!" runs a line through $SHELL, "v" starts
// $VISUAL or $EDITOR. Neither may run anything, whatever the user's
// environment named.
//
// A name with a byte 0 cannot reach the shell whole: the command line ends at
// that byte, inside the quotes, so the shell must refuse the line and the
// pager must not run at all.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/panel/help_viewer.h"
#include "fuzz_support.h"
#include "services/console/shell_process.h"

namespace {

using ebsim::fuzz::Fail;

// Replaces the pager; LC_ALL=C makes ${#a} count bytes.
constexpr const char* kPagerStandIn =
    "more() { for a; do printf '%s:%s;' \"${#a}\" \"$a\"; done;"
    " \"$SHELL\" -c 'printf SHELL-ESCAPE' 2>/dev/null;"
    " \"${VISUAL:-${EDITOR:-vi}}\" -c 'printf EDITOR-ESCAPE' 2>/dev/null; return 0; }\n";
constexpr const char* kPagerWords = "more -e -- ";

struct ShellResult {
  std::string out;
  int status = -1;
};

[[nodiscard]] ShellResult RunShell(const std::string& script) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) Fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string shell = "/bin/sh", dashC = "-c", text = script;
  char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
  // What the user's environment might name, as the program passes it on.
  std::vector<std::string> environment = ebsim::CommandEnvironment(
      {"LC_ALL=C", "PATH=/usr/bin:/bin", "SHELL=/bin/sh", "VISUAL=/bin/sh", "EDITOR=/bin/sh"});
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) Fail("cannot start /bin/sh");
  ShellResult result;
  char buffer[4096];
  for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0 && errno == EINTR) continue;  // libFuzzer's timer
    if (count < 0) Fail("cannot read the shell's output");
    result.out.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipeEnds[0]);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) Fail("waitpid");
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

[[nodiscard]] std::string Echoed(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += std::to_string(word.size()) + ":" + word + ";";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string command = ebsim::HelpCommandLine(name);
  if (command.rfind(kPagerWords, 0) != 0) Fail("the command does not start with the pager");
  const ShellResult result = RunShell(kPagerStandIn + command);
  if (name.find('\0') != std::string::npos) {
    if (!result.out.empty()) Fail("a name cut at its byte 0 still ran the pager: ", result.out);
    return 0;
  }
  const std::string expected = Echoed({"-e", "--", name});
  // Anything after the pager's arguments was written by an escape.
  if (result.out.size() > expected.size() && result.out.compare(0, expected.size(), expected) == 0)
    Fail("a pager's escape key would start a program: ", result.out.substr(expected.size()));
  if (result.out != expected)
    Fail("the pager got '", result.out, "' instead of '", expected, "' (status ", result.status,
         ")");
  return 0;
}
