// The classroom features in the real window on a virtual display: clicks with
// the pointer, keys given on the command line, F12 pictures. Each test starts
// its own Xvfb and ebsim processes and ends them by their process ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "program/window/virtual_display.h"
#include "program/window/window_program.h"
#include "services/png_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim::window {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDisplayWidth_px = 1600;
constexpr int kDisplayHeight_px = 1200;
constexpr int kScale = 2;
constexpr double kStartTimeout_s = 60;
constexpr double kEndTimeout_s = 20;

[[nodiscard]] std::string DataFolder() { return WriteDataFolder("classroom", "THE HELP TEXT\n"); }

// The window pixel at the middle of surface pixel (x, y).
[[nodiscard]] int WindowPixel(int surface) { return surface * kScale + kScale / 2; }

TEST(WindowClicks, ClicksOnTheButtonsGiveTheFrameOfTheirKeys) {
  // r1 by its button, a value typed, a click outside every button, a run in
  // green by its palette button, then r2 by its key and the next run's colour
  // clicked while the run still draws.
  const auto expected = HeadlessFrame(DataFolder(), "R.2\\r3r.15\\r5", "clicks-headless");
  ASSERT_TRUE(expected);
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("clicks.log");
  ChildProcess program(
      {EBSIM_BINARY, "-C", DataFolder(), "--scale", std::to_string(kScale), "--run-seconds", "1"},
      WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  display.Focus(window);
  display.Click(window, WindowPixel(540), WindowPixel(222));  // R1
  display.Type(".2\r");
  display.Click(window, WindowPixel(100), WindowPixel(100));  // the separation plot: nothing
  display.Click(window, WindowPixel(560), WindowPixel(347));  // palette "3"
  display.Type("r.15\r");
  display.Click(window, WindowPixel(600), WindowPixel(325));  // palette "5"
  EXPECT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("clicks.png")))
      << "the window's frame is kept in " << OutputPath("clicks.png");
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

TEST(WindowKeys, KeysOfTheCommandLineAreTypedFirstThenThePersonCarriesOn) {
  const auto expected = HeadlessFrame(DataFolder(), "i80\\r2\\m530,345;c4", "keys-headless");
  ASSERT_TRUE(expected);
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("keys.log");
  ChildProcess program({EBSIM_BINARY, "-C", DataFolder(), "--scale", std::to_string(kScale),
                        "--run-seconds", "0.5", "--keys", "i80\\r2\\m530,345;"},
                       WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  display.Focus(window);
  display.Type("c4");
  EXPECT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("keys.png")))
      << "the window's frame is kept in " << OutputPath("keys.png");
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

TEST(WindowObservations, DrawTheFrameOfTheHeadlessProgramAndTellTheFitInTheTitle) {
  // CM Dra's values and its shipped light curve, a run in green.
  const std::string observed = ShippedDataFolder() + "/observations/cm-dra.csv";
  const std::string keys =
      "R.06717\\rr.06347\\rL.5313\\rl.4687\\rt1.2683892\\re.00526\\rw108.06\\ri89.5514\\rq200\\r3";
  const std::string headlessLog = OutputPath("observed-fit.log");
  const auto expected = HeadlessFrame(DataFolder(), keys, "observed-headless",
                                      {"--observed", observed, "--log", headlessLog});
  ASSERT_TRUE(expected);
  const std::string fitLine = ReadWholeFile(headlessLog);
  ASSERT_EQ(fitLine.rfind("fit 1 ", 0), 0u) << fitLine;
  const std::string rms = fitLine.substr(6, fitLine.find(' ', 6) - 6);
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("observed.log");
  ChildProcess program({EBSIM_BINARY, "-C", DataFolder(), "--scale", std::to_string(kScale),
                        "--run-seconds", "0", "--observed", observed, "--keys", keys},
                       WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  EXPECT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("observed.png")))
      << "the window's frame is kept in " << OutputPath("observed.png");
  // WM_NAME may carry the middle dots in another encoding than UTF-8; the
  // words around them are plain.
  // The title follows the run's last frame.
  std::string title = display.Title(window);
  for (const auto deadline = Clock::now() + std::chrono::seconds(20);
       title.find(" fit ") == std::string::npos && Clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    title = display.Title(window);
  EXPECT_EQ(title.rfind("CM Dra ", 0), 0u) << title;
  EXPECT_NE(title.find(" run 1 "), std::string::npos) << title;
  EXPECT_NE(title.find(" fit " + rms + " of l1+l2"), std::string::npos) << title;
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

TEST(WindowPicture, F12SavesTheScreenInThePicturesFolderWithoutOverwritingAndSaysSoInTheTitle) {
  const auto expected = HeadlessFrame(DataFolder(), "i90\\r3", "picture-headless");
  ASSERT_TRUE(expected);
  const ScratchFolder home("picture-home");
  fs::create_directories(home.path() / "Bilder");
  (void)home.Write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("picture.log");
  ChildProcess::Options options = WindowProgramOptions(display, log);
  options.environment["HOME"] = home.path().string();
  options.environment["XDG_CONFIG_HOME"] = std::nullopt;
  ChildProcess program({EBSIM_BINARY, "-C", DataFolder(), "--scale", std::to_string(kScale),
                        "--run-seconds", "0", "--keys", "i90\\r3"},
                       options);
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  ASSERT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("picture.png")));
  EXPECT_EQ(display.Title(window), "ebsim");
  display.Focus(window);
  display.PressKey("F12");
  display.PressKey("F12");

  std::vector<fs::path> pictures;
  for (const auto deadline = Clock::now() + std::chrono::seconds(20);
       pictures.size() < 2 && Clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
    pictures.clear();
    // A picture is written as a hidden temporary beside it and renamed
    // when whole; the temporaries are not pictures.
    for (const auto& entry : fs::directory_iterator(home.path() / "Bilder"))
      if (entry.path().filename().string().rfind('.', 0) != 0) pictures.push_back(entry.path());
  }
  ASSERT_EQ(pictures.size(), 2u) << "one picture per press, neither over the other";
  std::sort(pictures.begin(), pictures.end());
  for (const fs::path& picture : pictures) {
    const std::string name = picture.filename().string();
    EXPECT_EQ(name.rfind("ebsim-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".png") << name;
    const auto saved = ReadPng(picture.string());
    ASSERT_TRUE(saved) << name;
    EXPECT_EQ(*saved, *expected) << name;
  }
  std::string title;
  for (const auto deadline = Clock::now() + std::chrono::seconds(10);
       title.rfind("ebsim - saved ", 0) != 0 && Clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    title = display.Title(window);
  EXPECT_EQ(title.rfind("ebsim - saved ebsim-", 0), 0u) << title;
  EXPECT_TRUE(SettlesOn(display, window, kScale, *expected, OutputPath("picture-after.png")))
      << "F12 changes nothing on the screen";
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

}  // namespace
}  // namespace ebsim::window
