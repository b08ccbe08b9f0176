// The help in the real window on a virtual display: the pager's pages drawn
// into the window, its keys typed by a person, and the fresh start after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "program/window/virtual_display.h"
#include "program/window/window_program.h"
#include "support/child_process.h"
#include "support/file_bytes.h"

namespace ebsim::window {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kStartTimeout_s = 60;
constexpr double kEndTimeout_s = 20;
constexpr int kScale = 1;
constexpr int kHelpLines = 50;  // two pages of the 30-row console

// A help of two pages of the 30-row console.
[[nodiscard]] std::string HelpFolder() {
  std::string help;
  for (int line = 1; line <= kHelpLines; ++line) help += "help line " + std::to_string(line) + "\n";
  return WriteDataFolder("window-help", help);
}

// Light grey console text on black, and nothing of the control panel.
[[nodiscard]] bool ShowsConsoleText(const Framebuffer& frame) {
  std::size_t grey = 0, other = 0;
  for (const std::uint8_t pixel : frame) {
    if (pixel == 7) ++grey;
    if (pixel != 7 && pixel != 0) ++other;
  }
  return grey > 1000 && other == 0;
}

[[nodiscard]] std::size_t Differing(const Framebuffer& a, const Framebuffer& b) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < a.size(); ++k) count += a[k] != b[k];
  return count;
}

TEST(WindowHelp, PagerKeysThenOneMoreKeyStartTheProgramOverAndARunFollows) {
  const std::string folder = HelpFolder();
  const auto expected = HeadlessFrame(folder, "a x3", "help-headless");
  ASSERT_TRUE(expected);

  VirtualDisplay display(1024, 768);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("help-window.log");
  const ChildProcess::Options options = WindowProgramOptions(display, log);
  ChildProcess program(
      {EBSIM_BINARY, "-C", folder, "--scale", std::to_string(kScale), "--run-seconds", "0"},
      options);
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << "no window appeared\n" << ReadWholeFile(log);
  display.Focus(window);

  // The first page, with the pager waiting for its key.
  display.Type("a");
  std::optional<Framebuffer> firstPage;
  ASSERT_TRUE(WaitForFrame(display, window, kScale, ShowsConsoleText, &firstPage))
      << ReadWholeFile(log);
  // The last page; the pager has ended and the text stays.
  display.Type(" ");
  ASSERT_TRUE(WaitForFrame(display, window, kScale, [&](const Framebuffer& frame) {
    return ShowsConsoleText(frame) && firstPage && Differing(frame, *firstPage) > 100;
  })) << "the second page never came";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto lastPage = display.Capture(window, kScale);
  ASSERT_TRUE(lastPage && ShowsConsoleText(*lastPage)) << "the text stays until one more key";

  // One more key starts the program over; then a run.
  display.Type("x");
  display.Type("3");
  EXPECT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("help-window.png")))
      << "the window's frame is kept in " << OutputPath("help-window.png");

  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

// Keys typed as fast as xdotool sends them, before the pager has started:
// the help, its second page, the key after it and a run draw what they draw
// typed one by one.
TEST(WindowHelp, KeysTypedAheadOfThePagerAreKeptForIt) {
  const std::string folder = HelpFolder();
  const auto expected = HeadlessFrame(folder, "a x3", "ahead-headless");
  ASSERT_TRUE(expected);

  VirtualDisplay display(1024, 768);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("ahead-window.log");
  ChildProcess program(
      {EBSIM_BINARY, "-C", folder, "--scale", std::to_string(kScale), "--run-seconds", "0"},
      WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << "no window appeared\n" << ReadWholeFile(log);
  display.Focus(window);
  display.Type("a x3", 0);
  EXPECT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("ahead-window.png")))
      << "the window's frame is kept in " << OutputPath("ahead-window.png");
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

TEST(WindowHelp, PagerKeysStartNoShellAndNoEditor) {
  const std::string folder = HelpFolder();
  const fs::path editor = fs::path(folder) / "editor";
  std::ofstream(editor) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/edited\"\n";
  fs::permissions(editor, fs::perms::owner_all);
  fs::remove(fs::path(folder) / "escaped");

  VirtualDisplay display(1024, 768);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("help-escape-window.log");
  ChildProcess::Options options = WindowProgramOptions(display, log);
  options.environment["SHELL"] = "/bin/sh";
  options.environment["VISUAL"] = editor.string();
  options.environment["EDITOR"] = editor.string();
  ChildProcess program(
      {EBSIM_BINARY, "-C", folder, "--scale", std::to_string(kScale), "--run-seconds", "0"},
      options);
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << "no window appeared\n" << ReadWholeFile(log);
  display.Focus(window);

  display.Type("a");
  std::optional<Framebuffer> page;
  ASSERT_TRUE(WaitForFrame(display, window, kScale, ShowsConsoleText, &page)) << ReadWholeFile(log);
  // Each escape is typed where the pager waits for a command; the pager's
  // answer on its prompt line shows that it took the keys.
  for (const char* keys : {"!touch escaped\r", "v"}) {
    const Framebuffer before = *page;
    display.Type(keys);
    EXPECT_TRUE(WaitForFrame(
        display, window, kScale,
        [&](const Framebuffer& frame) { return Differing(frame, before) > 20; }, &page))
        << "the pager never answered " << keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(page);
  }
  EXPECT_FALSE(fs::exists(fs::path(folder) / "escaped")) << "a shell ran";
  EXPECT_FALSE(fs::exists(fs::path(folder) / "edited")) << "an editor ran";

  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

}  // namespace
}  // namespace ebsim::window
