// The real window on a virtual display: typed keys, the frame it shows, the
// close button. Each test starts its own Xvfb and ebsim processes and ends
// them by their process ids.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program/window/virtual_display.h"
#include "program/window/window_program.h"
#include "services/png_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/same_frame.h"

namespace ebsim::window {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// At 640 x 480 surface pixels, this display holds a window of scale 2 (1280 x 960) with room to
// spare.
constexpr int kDisplayWidth_px = 1600;
constexpr int kDisplayHeight_px = 1200;
// The sanitizer build starts slowly; generous limits keep a loaded machine from failing.
constexpr double kStartTimeout_s = 60;
// Must stay well below the 600 s runs of the closing test, or a run that ends by itself could pass
// for a prompt close.
constexpr double kEndTimeout_s = 20;

// The folder name depends only on "window" and the process id, so tests in one process share the
// folder and write the same content into it again.
[[nodiscard]] std::string DataFolder() { return WriteDataFolder("window", "THE HELP TEXT\n"); }

// Counts the indices at which the frames differ and stores the lowest of them in `first`. When the
// frames are equal, `first` is left as it was, so it has a meaning only for a count above 0.
[[nodiscard]] std::size_t DifferingPixels(const Framebuffer& a, const Framebuffer& b,
                                          std::size_t* first) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k]) continue;
    if (count++ == 0) *first = k;
  }
  return count;
}

// Waits until the window shows `expected` and gives the differences left at
// the end (0 once it shows it); the last frame seen is kept at `keepPath`.
[[nodiscard]] std::size_t SettleOn(VirtualDisplay& display, unsigned long window, int scale,
                                   const Framebuffer& expected, const std::string& keepPath,
                                   std::string* report) {
  // Starting from the full pixel count keeps a window that could never be read from looking like a
  // match, since the check below runs only on frames that were captured.
  std::size_t differing = expected.size(), first = 0;
  std::optional<Framebuffer> frame;
  const bool shown = WaitForFrame(
      display, window, scale,
      [&](const Framebuffer& seen) {
        // Both values are overwritten at each look. When the last look gave a frame, they
        // therefore describe exactly the frame that is kept and reported.
        differing = DifferingPixels(seen, expected, &first);
        return differing == 0;
      },
      &frame);
  if (shown) return 0;
  // The index is turned into a column and a row: with 640 pixels to a row, 1283 is reported as (3,
  // 2), because 1283 = 2 * 640 + 3.
  if (frame) {
    *report = "first at (" + std::to_string(first % kScreenWidth) + ", " +
              std::to_string(first / kScreenWidth) + "): window " +
              std::to_string((*frame)[first]) + ", headless " + std::to_string(expected[first]) +
              "; the window's frame is kept in " + keepPath;
    KeepFrame(*frame, keepPath);
  } else {
    *report = "the window could not be read at scale " + std::to_string(scale);
  }
  return differing;
}

// The steady clock does not jump when the system time is set, so the difference is real elapsed
// time.
[[nodiscard]] double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(WindowSession, ShowsThePixelsOfTheHeadlessProgramForTheSameKeysAndClosesWithStatus0) {
  // A run, an entry of r1 typed while that run is drawn, a second run, clear, a third run.
  const std::string typed = "3R.2\r5c7";
  // Here the Enter key is written as a backslash and an r, two characters for the --keys option;
  // in `typed` it is a single carriage return, which the typing tool sends as Enter.
  const std::string script = "3R.2\\r5c7";
  const int scale = 2;
  const std::string folder = DataFolder();

  // The reference comes from a process that has already ended, so it is fixed before the window
  // program starts.
  const auto expected = HeadlessFrame(folder, script, "headless");
  ASSERT_TRUE(expected);

  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("window.log");
  // Taken before the child is created, so the measured time includes starting the process as well
  // as opening the window.
  const auto started = Clock::now();
  ChildProcess program(
      {EBSIM_BINARY, "-C", folder, "--scale", std::to_string(scale), "--run-seconds", "0.5"},
      WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << "no window appeared\n" << ReadWholeFile(log);
  // The window is mapped with its first frame.
  const double firstFrame_s = SecondsSince(started);

  display.Focus(window);
  display.Type(typed);
  std::string report;
  EXPECT_EQ(SettleOn(display, window, scale, *expected, OutputPath("window.png"), &report), 0u)
      << report;

  // Idle, the window waits for events instead of polling.
  const double cpuBefore_s = program.cpuSeconds();
  // Processor time used is divided by the time that really passed, not by the nominal 2 s, as the
  // sleep may last longer. Over 2 s the limit of 0.05 allows less than 0.1 s of processor time.
  const auto idleStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double idleShare = (program.cpuSeconds() - cpuBefore_s) / SecondsSince(idleStart);
  EXPECT_LT(idleShare, 0.05);
  const long peak_kib = program.peakMemory_kib();

  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);

  std::cout << "first frame after " << firstFrame_s << " s; idle processor share "
            << idleShare * 100 << " %; peak memory " << static_cast<double>(peak_kib) / 1024
            << " MiB\n";
  // Properties are stored as whole numbers, hence the smaller units: an idle share of 0.012 is
  // recorded as 12 permille, where a plain conversion to int would give 0.
  RecordProperty("first_frame_ms", static_cast<int>(firstFrame_s * 1000));
  RecordProperty("idle_cpu_permille", static_cast<int>(idleShare * 1000));
  RecordProperty("peak_memory_kib", static_cast<int>(peak_kib));
}

// One moment at which the window is closed: the keys typed beforehand and the value for
// --run-seconds, kept as text because it goes straight onto the command line.
struct CloseCase {
  const char* what;
  const char* typed;
  const char* run_seconds;
};

TEST(WindowSession, ClosingTheWindowEndsTheProgramWithStatus0AtAnyMoment) {
  // The two cases with 600 s runs cannot end in time by finishing the run, so status 0 within the
  // limit means that the close request was acted on in the middle of it. The cases with "0" cover
  // the states in which no long run is going on.
  const CloseCase cases[] = {
      {"idle", "", "0"},
      {"in an entry field", "R.3", "0"},
      {"during a long run", "3", "600"},
      {"with keys waiting behind a long run", "3R.3\r4", "600"},
      {"in the help", "a", "0"},
  };
  const std::string folder = DataFolder();
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = OutputPath("close.log");
    // Each case gets a fresh program on the shared display. The object ends with the round, so no
    // window of an earlier case is left to take the next one's keys.
    ChildProcess program(
        {EBSIM_BINARY, "-C", folder, "--scale", "1", "--run-seconds", c.run_seconds},
        WindowProgramOptions(display, log));
    const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
    ASSERT_NE(window, 0u) << ReadWholeFile(log);
    // The picture before any key is the baseline for noticing that typing had an effect, so it has
    // to be taken before the focus and the typing.
    const auto idleFrame = display.Capture(window, 1);
    ASSERT_TRUE(idleFrame);
    display.Focus(window);
    // With no keys the wait below is skipped, since no change is to be expected. Otherwise it
    // lasts at most 10 s, and the close request follows whether or not a change was seen.
    display.Type(c.typed);
    // The keys have been taken once the frame changes.
    for (const auto deadline = Clock::now() + std::chrono::seconds(10);
         *c.typed != '\0' && Clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
      if (display.Capture(window, 1) != idleFrame) break;

    // Taken before the request, so the time spent sending it counts towards the limit as well.
    const auto closed = Clock::now();
    display.RequestClose(window);
    EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
    EXPECT_LT(SecondsSince(closed), kEndTimeout_s);
  }
}

// The handler of the stop signals is the program's, the window its module's:
// a signal noted by the one ends the wait of the other, with the signal's
// status and the screenshot of the window's last frame.
TEST(WindowSession, AStopSignalEndsTheWindowWithItsStatusAndTheScreenshot) {
  const std::string folder = DataFolder();
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
    ASSERT_TRUE(display.ok());
    const std::string log = OutputPath("stop-signal.log");
    const std::string screenshot = OutputPath("stop-signal.png");
    fs::remove(screenshot);
    ChildProcess program({EBSIM_BINARY, "-C", folder, "--scale", "1", "--screenshot", screenshot},
                         WindowProgramOptions(display, log));
    const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
    ASSERT_NE(window, 0u) << ReadWholeFile(log);
    const auto sent = Clock::now();
    ASSERT_EQ(kill(program.pid(), c.signal), 0);
    EXPECT_EQ(program.Wait(kEndTimeout_s), c.status) << c.signal << ": " << ReadWholeFile(log);
    EXPECT_LT(SecondsSince(sent), kEndTimeout_s) << c.signal;
    EXPECT_TRUE(ReadPng(screenshot).has_value()) << c.signal << ": no screenshot";
  }
}

TEST(WindowSession, WithoutAScaleTheWindowIsTheLargestThatFitsTheDisplay) {
  const std::string folder = DataFolder();
  const auto expected = HeadlessFrame(folder, "", "start");
  ASSERT_TRUE(expected);

  // 1600 x 1200 holds the surface twice in each direction, not three times.
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("default-scale.log");
  // No --scale is passed, so the program has to choose the size itself: 1600 / 640 and 1200 / 480
  // are both 2.5, which leaves 2 as the largest whole factor.
  ChildProcess program({EBSIM_BINARY, "-C", folder}, WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  std::string report;
  // This checks the window's size along with its pixels: a capture at scale 2 gives nothing unless
  // the window is exactly 1280 x 960.
  EXPECT_EQ(SettleOn(display, window, 2, *expected, OutputPath("default-scale.png"), &report), 0u)
      << report;
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

// On a 1366 x 768 screen, --scale 2 (1280 x 960) does not fit: the window
// opens at the largest whole factor that does, wholly on the display, shows
// the surface at it and says so on stderr.
TEST(WindowSession, AScaleTooLargeForTheDisplayGivesWayToTheLargestThatFits) {
  const std::string folder = DataFolder();
  const auto expected = HeadlessFrame(folder, "", "start");
  ASSERT_TRUE(expected);

  VirtualDisplay display(1366, 768);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("scale-too-large.log");
  ChildProcess program({EBSIM_BINARY, "-C", folder, "--scale", "2"},
                       WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  std::string report;
  EXPECT_EQ(SettleOn(display, window, 1, *expected, OutputPath("scale-too-large.png"), &report), 0u)
      << report;
  const auto place = display.PlaceOf(window);
  ASSERT_TRUE(place);
  EXPECT_GE(place->x_px, 0);
  EXPECT_GE(place->y_px, 0);
  EXPECT_LE(place->x_px + place->width_px, 1366);
  EXPECT_LE(place->y_px + place->height_px, 768);
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
  EXPECT_NE(ReadWholeFile(log).find("ebsim: --scale 2 does not fit the screen (1366 x 768 usable): "
                                    "the window opens at --scale 1\n"),
            std::string::npos)
      << ReadWholeFile(log);
}

// A window sized to 1000 x 750 shows the surface at 1.5625 over the whole of
// it, sharp, and a click lands on the button drawn under the pointer.
TEST(WindowSession, WithoutAScaleTheSurfaceFillsAResizedWindowAndClicksFollowIt) {
  const std::string folder = DataFolder();
  // Two references are needed: the untouched start screen, and the screen after key 3, which the
  // click on that button has to reproduce.
  const auto start = HeadlessFrame(folder, "", "fill-start");
  const auto run = HeadlessFrame(folder, "3", "fill-run");
  ASSERT_TRUE(start && run);
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("fill.log");
  // No --scale here, as the test is about the surface following the window's size; a run length of
  // 0 leaves no long drawing to wait for after the click.
  ChildProcess program({EBSIM_BINARY, "-C", folder, "--run-seconds", "0"},
                       WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  // 1000 / 640 and 750 / 480 are both 1.5625, so the surface keeps its shape and fills the window
  // without borders.
  constexpr int kWidth_px = 1000, kHeight_px = 750;
  display.Resize(window, kWidth_px, kHeight_px);
  // Polls by itself because WaitForFrame captures at whole scales only, while this window needs
  // sampling at 1.5625. An empty capture compares unequal to any frame, so an unreadable window is
  // simply tried again until the deadline; if it is still unreadable then, the result is false and
  // no picture is kept.
  const auto settles = [&](const Framebuffer& expected, const std::string& keepPath) {
    std::optional<Framebuffer> shown;
    for (const auto deadline = Clock::now() + std::chrono::duration<double>(kSettleTimeout_s);
         Clock::now() < deadline && shown != expected;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      shown = display.CaptureSampled(window, 0, 0, kWidth_px, kHeight_px);
    if (shown && shown != expected) KeepFrame(*shown, keepPath);
    return shown == expected;
  };
  // The start screen must have settled at the new size before the click, because the click's
  // window coordinates are worked out for that size.
  EXPECT_TRUE(settles(*start, OutputPath("fill-start.png")))
      << "the surface does not fill the window; kept in " << OutputPath("fill-start.png");
  // Palette button 3, surface pixel (543, 347), at 1.5625.
  display.Click(window, 849, 543);
  // The click falls inside the intended surface pixel: column 543 covers window positions 848.4 to
  // 850 and row 347 covers 542.2 to 543.75, which hold 849 and 543.
  EXPECT_TRUE(settles(*run, OutputPath("fill-run.png")))
      << "the click on 3 did not run in green; kept in " << OutputPath("fill-run.png");
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

TEST(WindowSession, WithoutADisplayTheProgramEndsWithError5NamingTheCause) {
  const std::string log = OutputPath("nodisplay.log");
  ChildProcess::Options options;
  options.outputPath = log;
  // Both variables are taken away, so that a display of the machine running the test cannot be
  // used by the child.
  options.environment["DISPLAY"] = std::nullopt;
  options.environment["WAYLAND_DISPLAY"] = std::nullopt;
  struct Case {
    const char* what;
    std::optional<std::string> driver;
  };
  const Case cases[] = {
      {"the X display asked for", "x11"},
      // SDL would fall back on drawing off screen, where nobody sees the window.
      {"SDL choosing a driver itself", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The options are shared by the rounds, so the driver is set anew in each; the second round
    // replaces "x11" with no value.
    options.environment["SDL_VIDEODRIVER"] = c.driver;
    // The exit status equals the number in the error message checked below. An empty result, from
    // a run without an exit status, does not equal 5 and fails too.
    EXPECT_EQ(RunToEnd({EBSIM_BINARY, "-C", DataFolder()}, options, 60), 5);
    const std::string message = ReadWholeFile(log);
    EXPECT_NE(message.find("ebsim: error 5: cannot open the window"), std::string::npos) << message;
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
  }
}

// Polls until the window lies at `wanted`; the place last seen.
[[nodiscard]] std::optional<VirtualDisplay::Place> WaitForPlace(
    VirtualDisplay& display, unsigned long window, const VirtualDisplay::Place& wanted) {
  // Stays empty when the window could not be found at the last look. The result may be a place
  // other than `wanted` after a timeout, so callers have to compare it themselves.
  std::optional<VirtualDisplay::Place> place;
  for (const auto deadline = Clock::now() + std::chrono::duration<double>(kSettleTimeout_s);
       Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
    place = display.PlaceOf(window);
    if (place && *place == wanted) break;
  }
  return place;
}

// Makes a place readable in failure messages, for example "640 x 480 at (192, 144)".
[[nodiscard]] std::string Described(const std::optional<VirtualDisplay::Place>& place) {
  if (!place) return "no window";
  return std::to_string(place->width_px) + " x " + std::to_string(place->height_px) + " at (" +
         std::to_string(place->x_px) + ", " + std::to_string(place->y_px) + ")";
}

// F11 gives the window the whole display and gives it back: through the
// window manager where one runs, and on a bare X server (no window manager
// to act on the request) by the window itself covering the display. Full
// screen shows the surface in the middle of the display and takes clicks
// there.
TEST(WindowSession, FullScreenCoversTheDisplayWithOrWithoutAWindowManagerAndGivesTheWindowBack) {
  const std::string folder = DataFolder();
  const auto start = HeadlessFrame(folder, "", "full-start");
  const auto run = HeadlessFrame(folder, "3", "full-run");
  ASSERT_TRUE(start && run);

  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
    constexpr int kWidth_px = 1024, kHeight_px = 768;
    VirtualDisplay display(kWidth_px, kHeight_px);
    ASSERT_TRUE(display.ok());
    std::optional<ChildProcess> manager;
    if (managed) {
      ChildProcess::Options managerOptions;
      managerOptions.environment["DISPLAY"] = display.name();
      managerOptions.outputPath = OutputPath("openbox.log");
      manager.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, managerOptions);
      ASSERT_TRUE(display.WaitForWindowManager(kStartTimeout_s))
          << ReadWholeFile(managerOptions.outputPath);
    }
    const std::string log = OutputPath("full-screen.log");
    ChildProcess program({EBSIM_BINARY, "-C", folder, "--scale", "1", "--run-seconds", "0"},
                         WindowProgramOptions(display, log));
    const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
    ASSERT_NE(window, 0u) << ReadWholeFile(log);
    std::string report;
    ASSERT_EQ(SettleOn(display, window, 1, *start, OutputPath("full-before.png"), &report), 0u)
        << report;
    const auto windowed = display.PlaceOf(window);
    ASSERT_TRUE(windowed);

    display.Focus(window);
    display.PressKey("F11");
    const VirtualDisplay::Place whole{0, 0, kWidth_px, kHeight_px};
    const auto full = WaitForPlace(display, window, whole);
    ASSERT_TRUE(full && *full == whole) << Described(full);
    // At scale 1 the surface lies in the middle of the display.
    const int left_px = (kWidth_px - kScreenWidth) / 2, top_px = (kHeight_px - kScreenHeight) / 2;
    std::optional<Framebuffer> shown;
    for (const auto deadline = Clock::now() + std::chrono::duration<double>(kSettleTimeout_s);
         Clock::now() < deadline && shown != start;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      shown = display.CaptureAt(window, 1, left_px, top_px);
    EXPECT_TRUE(shown.has_value()) << "the window cannot be read";
    if (shown) {
      EXPECT_TRUE(SameFrame(*shown, *start))
          << "the surface is not in the middle of the full screen";
    }
    if (shown && shown != start) KeepFrame(*shown, OutputPath("full-screen.png"));

    // The colour button 3, clicked where the full screen shows it.
    display.Click(window, left_px + 543, top_px + 347);
    display.PressKey("F11");
    const auto back = WaitForPlace(display, window, *windowed);
    ASSERT_TRUE(back && *back == *windowed)
        << Described(back) << " instead of " << Described(windowed);
    EXPECT_EQ(SettleOn(display, window, 1, *run, OutputPath("full-after.png"), &report), 0u)
        << report;

    display.RequestClose(window);
    EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
  }
}

TEST(WindowSession, StartedFullScreenWithoutAWindowManagerCoversTheDisplayUntilF11) {
  const std::string folder = DataFolder();
  constexpr int kWidth_px = 1024, kHeight_px = 768;
  VirtualDisplay display(kWidth_px, kHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("started-full.log");
  // Without --scale the program has to find the size of the later window itself: 1024 / 640 and
  // 768 / 480 are both 1.6, so the scale is 1.
  ChildProcess program({EBSIM_BINARY, "-C", folder, "--fullscreen"},
                       WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  const VirtualDisplay::Place whole{0, 0, kWidth_px, kHeight_px};
  // No key has been sent yet, so the covered display can only come from the --fullscreen option.
  const auto full = WaitForPlace(display, window, whole);
  EXPECT_TRUE(full && *full == whole) << Described(full);

  display.Focus(window);
  display.PressKey("F11");
  // Back to a window of the scale that fits the display, in its middle.
  const VirtualDisplay::Place windowed{(kWidth_px - kScreenWidth) / 2,
                                       (kHeight_px - kScreenHeight) / 2, kScreenWidth,
                                       kScreenHeight};
  // There is no earlier window place to compare with, so the expected one is calculated: 640 x 480
  // at (192, 144), equal margins on opposite sides.
  const auto back = WaitForPlace(display, window, windowed);
  EXPECT_TRUE(back && *back == windowed) << Described(back);
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

}  // namespace
}  // namespace ebsim::window

namespace ebsim::window {
namespace {

TEST(WindowSession, TheObservationsScreenShowsThePixelsOfTheHeadlessOne) {
  // A small table of its own: two dips a period of 10 apart, over three periods.
  const std::string folder = DataFolder();
  const std::string table = folder + "/dips.csv";
  {
    std::string text = "time,flux\n";
    for (int k = 0; k < 300; ++k) {
      const double time = 100 + k * 0.1;
      const double phase = std::fmod(time - 100.5, 10.0);
      const double flux = phase < 0.3 ? 0.6 : (std::fabs(phase - 5) < 0.3 ? 0.8 : 1.0);
      text += std::to_string(time) + "," + std::to_string(flux) + "\n";
    }
    WriteWholeFile(table, text);
  }
  const std::vector<std::string> observing = {"--observed", table, "--screen", "observations"};
  // A run on the observations screen, r2 typed there, a second run.
  const auto expected = HeadlessFrame(folder, "t10\\r3r.05\\r5", "observations", observing);
  ASSERT_TRUE(expected);
  VirtualDisplay display(kDisplayWidth_px, kDisplayHeight_px);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("observations-window.log");
  std::vector<std::string> line = {EBSIM_BINARY,    "-C", folder, "--scale", "1",
                                   "--run-seconds", "0.3"};
  line.insert(line.end(), observing.begin(), observing.end());
  ChildProcess program(line, WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << "no window appeared\n" << ReadWholeFile(log);
  display.Focus(window);
  display.Type("t10\r3r.05\r5");
  std::string report;
  EXPECT_EQ(SettleOn(display, window, 1, *expected, OutputPath("observations-window.png"), &report),
            0u)
      << report;
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0) << ReadWholeFile(log);
}

}  // namespace
}  // namespace ebsim::window
