#include "session/session_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "services/png_file.h"
#include "support/file_bytes.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder for the files of one session, kept for a look after a failure.
[[nodiscard]] fs::path NewSessionFolder() {
  static std::atomic<int> counter{0};
  const fs::path folder = fs::path(EBSIM_TEST_OUTPUT_DIR) / "sessions" /
                          (std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

constexpr const char* kFixtureTexts =
    "PERIOD\n"
    "LIGHT\n"
    "SEPARATION\n"
    "EXIT\n"
    "CLEAR\n"
    "BINARY STAR\n"
    "FOR THE CLASS\n"
    "TIME\n"
    "INFO\n";

}  // namespace

const std::string& FixtureFolder() {
  static const std::string folder = [] {
    const fs::path path = fs::path(EBSIM_TEST_OUTPUT_DIR) / ("fixture-" + std::to_string(getpid()));
    fs::create_directories(path);
    WriteFile(path / "Config.ecl", "texts.txt\nhelp.txt\n");
    WriteFile(path / "texts.txt", kFixtureTexts);
    WriteFile(path / "help.txt", "A short help text.\n");
    return path.string();
  }();
  return folder;
}

std::string ShippedDataFolder() { return std::string(EBSIM_SOURCE_DIR) + "/data"; }

namespace {

[[nodiscard]] Session RunInFolder(const fs::path& folder, const std::vector<std::string>& args,
                                  double timeout_s, const ProcessSetup& setup = {}) {
  Session session;
  session.folder = folder.string();
  const std::string outPath = (folder / "stdout.txt").string();
  const std::string errPath = (folder / "stderr.txt").string();

  std::vector<std::string> argvText = {EBSIM_BINARY};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << EBSIM_BINARY;
    return session;
  }
  if (pid == 0) {
    int out =
        open(setup.standardOutput.value_or(outPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open(setup.standardInput.value_or("/dev/null").c_str(), O_RDONLY);
    if (out < 0 || err < 0 || none < 0) _exit(126);
    if (setup.standardOutputClosedPipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      close(ends[0]);
      out = ends[1];
    }
    dup2(none, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The presets of the person running the tests stay out of the sessions.
    setenv("XDG_DATA_HOME", "/nonexistent", 1);
    for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
    if (setup.fileSizeLimit) {
      if (!setup.fileSizeSignalKept) signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (setup.openFilesLimit) {
      // Only the three standard streams count against the limit.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      const rlimit limit{*setup.openFilesLimit, *setup.openFilesLimit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    // A pipe whose reader is gone kills a writer that keeps SIGPIPE's default.
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeout_s));
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << "ebsim did not end within " << timeout_s << " s";
      wstatus = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (wstatus != -1 && WIFEXITED(wstatus)) session.status = WEXITSTATUS(wstatus);
  session.out = ReadWholeFile(outPath);
  session.err = ReadWholeFile(errPath);
  return session;
}

}  // namespace

Session RunProgram(const std::vector<std::string>& args, double timeout_s,
                   const ProcessSetup& setup) {
  return RunInFolder(NewSessionFolder(), args, timeout_s, setup);
}

Session RunHeadless(const std::string& keys, const std::string& folder) {
  const fs::path files = NewSessionFolder();
  const std::string screenshot = (files / "screen.png").string();
  const std::string log = (files / "calls.log").string();
  Session session = RunInFolder(
      files, {"--headless", "-C", folder, "--keys", keys, "--screenshot", screenshot, "--log", log},
      120);
  session.log = ReadWholeFile(log);
  if (fs::exists(screenshot)) session.screen = ReadPng(screenshot);
  return session;
}

}  // namespace ebsim::session
