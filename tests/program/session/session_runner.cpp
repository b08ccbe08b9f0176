#include "program/session/session_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "services/png_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/program_outside.h"

namespace ebsim::session {
namespace {

namespace fs = std::filesystem;

// A fresh folder for the files of one session, kept for a look after a failure.
[[nodiscard]] fs::path NewSessionFolder() {
  static std::atomic<int> counter{0};
  fs::path folder = fs::path(EBSIM_TEST_OUTPUT_DIR) / "sessions" /
                    (std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace

const std::string& FixtureFolder() {
  static const std::string folder = [] {
    const fs::path path = fs::path(EBSIM_TEST_OUTPUT_DIR) / ("fixture-" + std::to_string(getpid()));
    fs::create_directories(path);
    WriteWholeFile(path / "Config.ecl", "texts.txt\nhelp.txt\n");
    WriteWholeFile(path / "texts.txt", kFixtureCaptions);
    WriteWholeFile(path / "help.txt", "A short help text.\n");
    return path.string();
  }();
  return folder;
}

namespace {

[[nodiscard]] Session RunInFolder(const fs::path& folder, const std::vector<std::string>& args,
                                  double timeout_s, const ProcessSetup& setup = {}) {
  Session session;
  session.folder = folder.string();
  const std::string outPath = (folder / "stdout.txt").string();
  const std::string errPath = (folder / "stderr.txt").string();

  ChildProcess::Options options;
  // The presets of the person running the tests stay out of the sessions.
  options.environment["XDG_DATA_HOME"] = "/nonexistent";
  for (const auto& [name, value] : setup.environment) options.environment[name] = value;
  options.inputPath = setup.standardInput.value_or("/dev/null");
  options.outputPath = setup.standardOutput.value_or(outPath);
  options.errorPath = errPath;
  options.outputToClosedPipe = setup.standardOutputClosedPipe;
  options.fileSizeLimit = setup.fileSizeLimit;
  options.fileSizeSignalKept = setup.fileSizeSignalKept;
  options.openFilesLimit = setup.openFilesLimit;

  std::vector<std::string> argv = {setup.outsideBuildFolder ? ProgramOutsideBuildFolder()
                                                            : std::string(EBSIM_BINARY)};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProgramOutcome outcome = RunProgramToEnd(argv, options, timeout_s);
  if (outcome.timedOut) ADD_FAILURE() << "ebsim did not end within " << timeout_s << " s";
  session.status = outcome.status;
  session.out = ReadWholeFile(outPath);
  session.err = ReadWholeFile(errPath);
  return session;
}

}  // namespace

Session RunProgram(const std::vector<std::string>& args, double timeout_s,
                   const ProcessSetup& setup) {
  return RunInFolder(NewSessionFolder(), args, timeout_s, setup);
}

Session RunHeadless(const std::string& keys, const std::string& folder, const ProcessSetup& setup) {
  const fs::path files = NewSessionFolder();
  const std::string screenshot = (files / "screen.png").string();
  const std::string log = (files / "calls.log").string();
  Session session = RunInFolder(
      files, {"--headless", "-C", folder, "--keys", keys, "--screenshot", screenshot, "--log", log},
      120, setup);
  session.log = ReadWholeFile(log);
  if (fs::exists(screenshot)) session.screen = ReadPng(screenshot);
  return session;
}

Framebuffer ShownFrame(const std::vector<std::string>& options, const std::string& keys,
                       const std::string& path) {
  std::vector<std::string> line = {"--headless",   "-C", ShippedDataFolder(), "--keys", keys,
                                   "--screenshot", path};
  line.insert(line.end(), options.begin(), options.end());
  const Session s = RunProgram(line);
  EXPECT_EQ(s.status, 0) << s.err;
  const auto frame = ReadPng(path);
  EXPECT_TRUE(frame) << path;
  return frame ? *frame : Framebuffer{};
}

}  // namespace ebsim::session
