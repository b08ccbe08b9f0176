// A storm of random keys and clicks typed into the real window on a virtual
// display as fast as xdotool sends them: runs, every entry field, the help
// pager and its restart, clears, full-screen switches with F11 and the focus
// taken away to another window and given back, all in between. The exit key
// and the exit button come only at the end; the program must then end with
// status 0, and its descriptors, child processes and memory at the end must be
// those after the warm-up.
//
// EBSIM_STORM_SEED=N in the environment replays the storm of that seed; the
// seed is printed at the start.
//
// Memory is looked at after a warm-up of half the storm, when the allocator
// holds what the storm's mix of work needs. Under the address sanitizer the
// quarantine of freed blocks is 2 MiB instead of 256, so that it is full long
// before then and its filling does not pass for growth; a freed block is
// still caught when used soon after.

// GoogleTest before Xlib, whose macros (None, Bool, Status) would break its templates.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program/window/virtual_display.h"
#include "program/window/window_program.h"
#include "services/png_file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/process_counts.h"

namespace ebsim::window {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEvents = 20000;
constexpr int kWarmUpEvents = 10000;
// Events per xdotool call: the calls are few, so the rate is xdotool's own.
constexpr int kEventsPerCall = 400;
constexpr double kStartTimeout_s = 60;
constexpr double kQuietTimeout_s = 120;
constexpr double kEndTimeout_s = 30;
// Help long enough that the few pager keys of a help never reach its end:
// the pager then always waits for its "q".
constexpr int kHelpLines = 300;
// The resident memory may move by what the allocator keeps in hand and the
// pages the X library and the renderer touch once more: 8 MiB, against a
// window program of about 60 MiB under the sanitizers. A leak of one frame
// (1.2 MiB at scale 1) per hundred restarts or full-screen switches would
// still show over the storm's thousands.
constexpr long kResidentSlack_kib = 8L * 1024;

// One thing typed or clicked, as a line of an xdotool script.
struct Event {
  enum Kind { kText, kKey, kClick, kFocusAway, kPause, kRefocus } kind;
  std::string what;  // the characters, the key's name
  int x = 0, y = 0;  // of a click, in window pixels (scale 1)
};

[[nodiscard]] unsigned StormSeed() {
  const char* text = std::getenv("EBSIM_STORM_SEED");
  if (text != nullptr) return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  return std::random_device{}();
}

// The buttons the storm clicks, in surface pixels: never the exit button
// (570 < x < 615, 300 <= y <= 315). A click anywhere in the surface is also
// safe while the window is full screen: the surface is then placed further
// right, so no x below 640 of the window reaches the exit button.
struct Button {
  int x, y;
};
constexpr Button kFieldButtons[] = {{543, 222}, {543, 240}, {543, 278}, {560, 374}, {560, 390},
                                    {560, 406}, {560, 422}, {592, 222}, {592, 240}, {592, 258}};
constexpr Button kColourButtons[] = {{543, 327}, {543, 337}, {543, 347}, {543, 357},
                                     {592, 327}, {592, 337}, {592, 347}, {592, 357}};
constexpr Button kClearButton = {543, 307};
constexpr Button kHelpButton = {592, 276};

class StormMaker {
 public:
  explicit StormMaker(unsigned seed) : random_(seed) {}

  // Events that are typed or clicked; the pauses are none.
  [[nodiscard]] static std::size_t Count(const std::vector<Event>& events) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const Event& e) {
      return e.kind != Event::kPause && e.kind != Event::kRefocus;
    }));
  }

  // Whole groups of events (an entry with its Enter, a help with its keys)
  // until at least `count` events are made.
  void Make(int count, std::vector<Event>& events) {
    const std::size_t goal = Count(events) + static_cast<std::size_t>(count);
    while (Count(events) < goal) AddGroup(events);
  }

  [[nodiscard]] int fullScreenSwitches() const { return switches_; }
  [[nodiscard]] int helps() const { return helps_; }
  [[nodiscard]] int focusLosses() const { return focusLosses_; }

 private:
  [[nodiscard]] int Uniform(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }
  [[nodiscard]] bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  [[nodiscard]] char PickChar(const std::string& from) {
    return from[static_cast<std::size_t>(Uniform(0, static_cast<int>(from.size()) - 1))];
  }

  static void Text(std::vector<Event>& events, const std::string& text) {
    for (const char c : text) events.push_back({Event::kText, std::string(1, c)});
  }
  static void Key(std::vector<Event>& events, const char* name) {
    events.push_back({Event::kKey, name});
  }
  static void Click(std::vector<Event>& events, int x, int y) {
    events.push_back({Event::kClick, "", x, y});
  }
  template <std::size_t N>
  void ClickOne(std::vector<Event>& events, const Button (&buttons)[N]) {
    const Button& b = buttons[static_cast<std::size_t>(Uniform(0, static_cast<int>(N) - 1))];
    Click(events, b.x, b.y);
  }

  // The characters of an entry, slips taken back, and its Enter. The sampling
  // density gets at most three digits, so that no run takes long.
  void EntryText(std::vector<Event>& events, bool density) {
    const int length = Uniform(0, density ? 3 : 6);
    for (int k = 0; k < length; ++k) {
      if (Chance(0.15)) {
        Text(events, std::string(1, PickChar("0123456789.-e")));
        Key(events, "BackSpace");
      }
      Text(events, std::string(1, density ? PickChar("0123456789") : PickChar("0123456789.-e")));
    }
    Key(events, "Return");
  }

  // The help, a few pager keys, its end and the key after it.
  void HelpGroup(std::vector<Event>& events) {
    ++helps_;
    if (Chance(0.7))
      Text(events, "a");
    else
      Click(events, kHelpButton.x, kHelpButton.y);
    for (int k = Uniform(0, 4); k > 0; --k) {
      const int which = Uniform(0, 3);
      if (which == 0) Key(events, "space");
      if (which == 1) Text(events, "d");
      if (which == 2) Text(events, "b");
      if (which == 3) Click(events, Uniform(0, 639), Uniform(0, 299));  // nothing in the help
    }
    Text(events, "q");
    Text(events, std::string(1, PickChar("xz")));
  }

  void AddGroup(std::vector<Event>& events) {
    const int kind = Uniform(0, 99);
    if (kind < 25) {  // an entry by its key
      const char key = PickChar("RrLltqwioe");
      Text(events, std::string(1, key));
      EntryText(events, key == 'q');
    } else if (kind < 35) {  // an entry by its button
      const std::size_t at = static_cast<std::size_t>(Uniform(0, std::size(kFieldButtons) - 1));
      Click(events, kFieldButtons[at].x, kFieldButtons[at].y);
      EntryText(events, at == 9);  // the q button
    } else if (kind < 50) {        // a run by its key
      Text(events, std::string(1, static_cast<char>('1' + Uniform(0, 7))));
    } else if (kind < 58) {  // a run by its button
      ClickOne(events, kColourButtons);
    } else if (kind < 62) {  // clear
      if (Chance(0.5))
        Text(events, "c");
      else
        Click(events, kClearButton.x, kClearButton.y);
    } else if (kind < 64) {
      HelpGroup(events);
    } else if (kind < 76) {  // clicks beside the buttons: in the plots
      Click(events, Uniform(0, 515), Uniform(0, 479));
    } else if (kind < 86) {  // keys that do nothing
      if (Chance(0.3))
        Key(events, PickChar("ab") == 'a' ? "Escape" : "space");
      else
        Text(events, std::string(1, PickChar("xz09EG")));
    } else if (kind < 93) {
      ++switches_;
      Key(events, "F11");
      // Without a window manager the switch takes the focus away; one would
      // give it back.
      events.push_back({Event::kRefocus, ""});
    } else {
      ++focusLosses_;
      events.push_back({Event::kFocusAway, ""});
    }
  }

  std::mt19937 random_;
  int switches_ = 0, helps_ = 0, focusLosses_ = 0;
};

// The xdotool script of `events`: keys in runs of one "key" or "type" line
// each, the focus taken to `other` and given back to `window`.
[[nodiscard]] std::string Script(const std::vector<Event>& events, std::size_t from, std::size_t to,
                                 unsigned long window, unsigned long other) {
  std::ostringstream script;
  Event::Kind open = Event::kClick;
  for (std::size_t k = from; k < to; ++k) {
    const Event& e = events[k];
    if (e.kind != open && (open == Event::kText || open == Event::kKey)) script << "\n";
    switch (e.kind) {
      case Event::kText:
        if (open != Event::kText) script << "type --delay 0 -- ";
        script << e.what;
        break;
      case Event::kKey:
        if (open != Event::kKey) script << "key --delay 0";
        script << " " << e.what;
        break;
      case Event::kClick:
        script << "mousemove --window " << window << " " << e.x << " " << e.y
               << "\nclick --delay 0 1\n";
        break;
      case Event::kFocusAway:
        script << "windowfocus " << other << "\nwindowfocus " << window << "\n";
        break;
      case Event::kPause:
        script << "sleep " << e.what << "\n";
        break;
      case Event::kRefocus:
        script << "windowfocus " << window << "\n";
        break;
    }
    open = e.kind;
  }
  if (open == Event::kText || open == Event::kKey) script << "\n";
  return script.str();
}

// A small window of the test's own on the display, to take the focus to.
class OtherWindow {
 public:
  explicit OtherWindow(const std::string& displayName)
      : connection_(XOpenDisplay(displayName.c_str())) {
    if (connection_ == nullptr) return;
    window_ =
        XCreateSimpleWindow(connection_, DefaultRootWindow(connection_), 700, 600, 64, 48, 0, 0, 0);
    XMapWindow(connection_, window_);
    XSync(connection_, False);
  }
  ~OtherWindow() {
    if (connection_ == nullptr) return;
    XDestroyWindow(connection_, window_);
    XCloseDisplay(connection_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  [[nodiscard]] unsigned long id() const { return window_; }

 private:
  Display* connection_;
  Window window_ = 0;
};

struct ProcessState {
  std::size_t descriptors = 0, children = 0;
  long resident_kib = 0;
};

[[nodiscard]] ProcessState StateOf(pid_t pid) {
  ProcessState state;
  const fs::path proc = "/proc/" + std::to_string(pid);
  state.descriptors = OpenDescriptorsOf(pid);
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) state.resident_kib = std::atol(line.c_str() + 6);
  state.children = ChildProcessesOf(pid);
  return state;
}

// Waits until the program has used no processor time for `interval_s`: it
// has taken every event and waits for the next (or for the pager's keys).
[[nodiscard]] bool WaitUntilQuiet(ChildProcess& program, double interval_s = 0.5) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(kQuietTimeout_s);
  double before = program.cpuSeconds();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::duration<double>(interval_s));
    const double now = program.cpuSeconds();
    if (now - before < 0.01) return true;
    before = now;
  }
  return false;
}

TEST(WindowStorm, TwentyThousandKeysAndClicksEndWithTheExitKeyAndLeaveNothingBehind) {
  const unsigned seed = StormSeed();
  std::cout << "storm seed " << seed << " (EBSIM_STORM_SEED=" << seed << " replays it)\n";
  std::string help;
  for (int line = 1; line <= kHelpLines; ++line) help += "help line " + std::to_string(line) + "\n";
  const std::string folder = WriteDataFolder("window-storm", help);

  VirtualDisplay display(1024, 768);
  ASSERT_TRUE(display.ok());
  const OtherWindow other(display.name());
  ASSERT_NE(other.id(), 0u);
  const std::string log = OutputPath("storm-window.log");
  const std::string table = OutputPath("storm-runs.csv");
  ChildProcess::Options options = WindowProgramOptions(display, log);
  options.environment["ASAN_OPTIONS"] =
      *options.environment["ASAN_OPTIONS"] + ":quarantine_size_mb=2";
  ChildProcess program(
      {EBSIM_BINARY, "-C", folder, "--scale", "1", "--run-seconds", "0", "--export", table},
      options);
  const unsigned long window = display.WaitForWindow(program.pid(), kStartTimeout_s);
  ASSERT_NE(window, 0u) << "no window appeared\n" << ReadWholeFile(log);
  display.Focus(window);

  StormMaker maker(seed);
  std::vector<Event> events;
  ChildProcess::Options xdotool;
  xdotool.environment["DISPLAY"] = display.name();
  xdotool.outputPath = OutputPath("storm-xdotool.log");
  const std::string scriptPath = OutputPath("storm.xdo");
  double sending_s = 0;
  int calls = 0;
  // Sends the events from `from` on, a script per xdotool call.
  const auto send = [&](std::size_t from) {
    for (std::size_t at = from; at < events.size(); at += kEventsPerCall) {
      const std::size_t to = std::min(events.size(), at + kEventsPerCall);
      std::ofstream(scriptPath) << Script(events, at, to, window, other.id());
      const auto started = Clock::now();
      ASSERT_EQ(RunToEnd({"xdotool", scriptPath}, xdotool, 120), 0)
          << ReadWholeFile(xdotool.outputPath);
      sending_s += std::chrono::duration<double>(Clock::now() - started).count();
      ++calls;
      if (!program.running()) return;
      // The program catches up before the next call, so that what it holds
      // in hand stays that of one call's events.
      static_cast<void>(WaitUntilQuiet(program, 0.15));
    }
  };
  // Brings the program to rest outside any entry field and the help, in a
  // window (not full screen), and waits until it has taken every event.
  // Should the storm's keys leave a pager running, the tail goes again until
  // no pager is left.
  const auto settle = [&]() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      const std::size_t from = events.size();
      if (std::count_if(events.begin(), events.end(),
                        [](const Event& e) { return e.kind == Event::kKey && e.what == "F11"; }) %
              2 ==
          1) {
        events.push_back({Event::kKey, "F11"});
        events.push_back({Event::kRefocus, ""});
      }
      // From any state to rest: an entry ends at the first Enter (a refused
      // eccentricity is asked for again and the second, empty, gives 0); the
      // pager scrolls on the Enters, ends at "q", and "5" is the key after
      // it. At rest the Enters do nothing, "q" opens the density, 50 is
      // typed and Enter takes it.
      for (int k = 0; k < 3; ++k) events.push_back({Event::kKey, "Return"});
      events.push_back({Event::kText, "q"});
      events.push_back({Event::kText, "5"});
      events.push_back({Event::kText, "0"});
      events.push_back({Event::kKey, "Return"});
      send(from);
      EXPECT_TRUE(WaitUntilQuiet(program)) << "the program never came to rest";
      if (StateOf(program.pid()).children == 0) return;
    }
    ADD_FAILURE() << "the pager never ended";
  };

  const auto started = Clock::now();
  maker.Make(kWarmUpEvents, events);
  send(0);
  settle();
  ASSERT_TRUE(program.running()) << "ended during the warm-up\n" << ReadWholeFile(log);
  const ProcessState warm = StateOf(program.pid());
  const std::size_t restFrom = events.size();
  maker.Make(kEvents - static_cast<int>(StormMaker::Count(events)), events);
  send(restFrom);
  settle();
  ASSERT_TRUE(program.running()) << "ended before the exit key\n" << ReadWholeFile(log);
  const ProcessState end = StateOf(program.pid());
  const double storm_s = std::chrono::duration<double>(Clock::now() - started).count();

  const std::string shot = OutputPath("storm-at-rest.png");
  if (const auto frame = display.Capture(window, 1)) {
    Framebuffer kept = *frame;
    for (auto& pixel : kept)
      if (pixel > 15) pixel = 13;
    WritePng(kept, shot);
  }
  display.Focus(window);
  display.Type("s");
  EXPECT_EQ(program.Wait(kEndTimeout_s), 0)
      << "the window at rest before the exit key is in " << shot << "\n"
      << ReadWholeFile(log);
  // The runs the storm made, from the table: one header line, then the rows
  // of runs 1, 2, ...
  const std::string rows = ReadWholeFile(table);
  const std::size_t lastLine = rows.rfind('\n', rows.size() >= 2 ? rows.size() - 2 : 0);
  const int runs = lastLine == std::string::npos ? 0 : std::atoi(rows.c_str() + lastLine + 1);

  const std::size_t sent = StormMaker::Count(events);
  std::cout << sent << " events (" << maker.helps() << " helps, " << maker.fullScreenSwitches()
            << " full-screen switches, " << maker.focusLosses() << " focus losses, " << runs
            << " runs) in " << calls << " xdotool calls, sent in " << sending_s << " s ("
            << static_cast<double>(sent) / sending_s << " a second); storm to rest " << storm_s
            << " s\n"
            << "after the warm-up: " << warm.descriptors << " descriptors, " << warm.children
            << " children, " << warm.resident_kib
            << " KiB resident; at the end: " << end.descriptors << ", " << end.children << ", "
            << end.resident_kib << " KiB\n";
  EXPECT_GE(sent, static_cast<std::size_t>(kEvents));
  EXPECT_GT(maker.helps(), 0);
  EXPECT_GT(runs, 100) << "the storm's keys did not reach the program";
  EXPECT_GT(maker.fullScreenSwitches(), 0);
  EXPECT_GT(maker.focusLosses(), 0);
  EXPECT_EQ(end.descriptors, warm.descriptors) << "descriptors left open";
  EXPECT_EQ(end.children, 0u) << "a help left a process behind";
  EXPECT_LE(end.resident_kib, warm.resident_kib + kResidentSlack_kib)
      << "the resident memory grew from " << warm.resident_kib << " to " << end.resident_kib
      << " KiB";
}

}  // namespace
}  // namespace ebsim::window
