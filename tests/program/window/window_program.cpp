/*
 * Prepares both sides of a window test: the data folder and the picture the headless program draws
 * from it, and the settings and frame polling for the same program in a window. Both pictures are
 * buffers of palette indices, so a test can compare them directly. A test writes the folder first,
 * takes its reference frame from the headless run, starts the window child with the options made
 * here, and then waits until the captured frame matches.
 */
#include "program/window/window_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "services/png_file.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"

namespace ebsim::window {

namespace fs = std::filesystem;

std::string WriteDataFolder(const std::string& name, const std::string& helpText) {
  const fs::path folder = fs::path(EBSIM_TEST_OUTPUT_DIR) / (name + "-" + std::to_string(getpid()));
  fs::create_directories(folder);
  WriteWholeFile(folder / "Config.ecl", "Texts.txt\nHelp.txt\n");
  WriteWholeFile(folder / "Texts.txt", kFixtureCaptions);
  WriteWholeFile(folder / "Help.txt", helpText);
  return folder.string();
}

std::string OutputPath(const std::string& name) {
  return (fs::path(EBSIM_TEST_OUTPUT_DIR) / (std::to_string(getpid()) + "-" + name)).string();
}

std::optional<Framebuffer> HeadlessFrame(const std::string& folder, const std::string& script,
                                         const std::string& name,
                                         const std::vector<std::string>& options) {
  const std::string path = OutputPath(name + ".png"), log = OutputPath(name + ".log");
  std::vector<std::string> args = {EBSIM_BINARY, "--headless", "-C",           folder,
                                   "--keys",     script,       "--screenshot", path};
  args.insert(args.end(), options.begin(), options.end());
  ChildProcess::Options logged;
  logged.outputPath = log;
  const auto status = RunToEnd(args, logged, 120);
  // An empty status also differs from 0, so a run that gave no exit status fails here too and is
  // reported as -2.
  if (status != 0) {
    ADD_FAILURE() << "the headless program ended with " << (status ? *status : -2) << "\n"
                  << ReadWholeFile(log);
    return std::nullopt;
  }
  std::string whyNot;
  auto frame = ReadPng(path, &whyNot);
  if (!frame) ADD_FAILURE() << whyNot;
  return frame;
}

ChildProcess::Options WindowProgramOptions(const VirtualDisplay& display,
                                           const std::string& outputPath) {
  ChildProcess::Options options;
  options.environment["DISPLAY"] = display.name();
  options.environment["SDL_VIDEODRIVER"] = "x11";
  options.environment["WAYLAND_DISPLAY"] = std::nullopt;
  options.environment["SDL_AUDIODRIVER"] = "dummy";
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and detect_leaks=0 goes last, where it overrides an earlier
  // setting: "a=1" becomes "a=1:detect_leaks=0", an unset or empty variable gives "detect_leaks=0"
  // alone.
  options.environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") +
                                        (asan != nullptr && *asan ? ":" : "") + "detect_leaks=0";
  options.outputPath = outputPath;
  return options;
}

bool WaitForFrame(VirtualDisplay& display, unsigned long window, int scale,
                  const std::function<bool(const Framebuffer&)>& ready,
                  std::optional<Framebuffer>* last) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(kSettleTimeout_s);
  for (;;) {
    // The look comes before the deadline check, so the window is read at least once and a match on
    // the last look still counts.
    const auto frame = display.Capture(window, scale);
    if (last != nullptr) *last = frame;
    if (frame && ready(*frame)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void KeepFrame(Framebuffer frame, const std::string& path) {
  // The frame is the function's own copy, so the caller's keeps its 255 marks.
  for (auto& pixel : frame)
    if (pixel > 15) pixel = 13;
  WritePng(frame, path);
}

bool SettlesOn(VirtualDisplay& display, unsigned long window, int scale,
               const Framebuffer& expected, const std::string& keepPath) {
  std::optional<Framebuffer> frame;
  if (WaitForFrame(
          display, window, scale, [&](const Framebuffer& shown) { return shown == expected; },
          &frame))
    return true;
  if (frame) KeepFrame(*frame, keepPath);
  return false;
}

}  // namespace ebsim::window
