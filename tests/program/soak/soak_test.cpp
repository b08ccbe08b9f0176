// Thousands of random but plausible sessions: parameter entries in realistic
// and extreme ranges, runs in random colours, clears, ignored keys, help
// restarts through a stand-in pager, and the exit key or the end of the keys.
// After each session the screen must still show the start screen wherever no
// action of that session draws, and the session must have ended the way its
// keys say. The sessions run in shards, one process each, side by side; over
// each shard after its warm-up neither the open descriptors nor the heap may
// grow.
//
// EBSIM_SOAK_SEED=N in the environment picks another sequence of sessions;
// a failure names the seed and the session's keys.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "core/numbers/number_text.h"
#include "core/panel/edit_field.h"
#include "core/panel/screen_regions.h"
#include "core/program_error.h"
#include "core/simulation/simulator.h"
#include "core/simulation/system_params.h"
#include "frontends/headless/headless_platform.h"
#include "program/soak/soak_support.h"
#include "services/png_file.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;
using soak::HeapInUse;
using soak::OpenDescriptors;
using soak::SoakEnvironment;

constexpr int kSessions = 2500;
// The sessions run as so many shards side by side, each a process of its own
// with its own warm-up before it counts descriptors and the heap.
constexpr int kShards = 10;
constexpr int kSessionsPerShard = kSessions / kShards;
constexpr int kWarmUpSessions = 50;
static_assert(kSessions % kShards == 0 && kSessionsPerShard > kWarmUpSessions);
constexpr int kBigQEvery = 500;  // one session in so many has a long run
constexpr std::size_t kHeapSlackBytes = std::size_t{256} * 1024;

// ---- Screen regions -----------------------------------------------------------

using Rect = ScreenRect;

// A rectangle grown by `margin` pixels on every side.
[[nodiscard]] constexpr Rect Grown(const Rect& r, int margin) {
  return {r.left - margin, r.top - margin, r.right + margin, r.bottom + margin};
}

// Where each kind of action may leave pixels other than those of the start
// screen, with a pixel of margin. Entry fields reach two slots right of their
// box: the cursor erased on Enter lies at the slot after the last character,
// and a soak entry has at most six characters.
constexpr Rect kPlots = {0, 11, 518, 479};
constexpr Rect kSmallViews =
    Grown({kSkyView.left, kSkyView.top, kEclipseView.right, kEclipseView.bottom}, 1);
constexpr Rect kPalette = Grown(kPaletteBlock, 1);
constexpr Rect kClearButton = {521, 299, 568, 316};
constexpr Rect kLegend = {kLegendBox.left, kLegendBox.top - 1, kLegendBox.right + 1,
                          kLegendBox.bottom + 1};
constexpr Rect kPeriodField = {521, 429, 572, 446};  // the t and q entries share it
constexpr Rect kL1Button = {569, 214, 616, 231};     // raised again as "l1"
constexpr Rect kL2Button = {569, 232, 616, 249};     // raised again as "l2"
// The period labels of a run, at x 480 in the two plots, when they are long
// enough to run out of the plots into the panel.
constexpr Rect kPeriodLabels[] = {{478, 264, 639, 276}, {478, 457, 639, 469}};
constexpr int kPlotRightEdge = 516;
constexpr int kPeriodLabelX = 480;
constexpr int kLabelCharWidth = 6;

[[nodiscard]] Rect AngleField(int y) { return {559, y - 1, 608, y + 13}; }

// The rectangles a session may change. Kept as rectangles, so that planning
// the sessions of earlier shards costs only the random draws; Covered() gives
// the pixels when a screen is checked.
class ScreenMask {
 public:
  void Add(const Rect& r) { rects_.push_back(r); }
  void Clear() { rects_.clear(); }

  // One flag per screen pixel, row by row: whether a rectangle covers it.
  [[nodiscard]] std::vector<bool> Covered() const {
    std::vector<bool> covered(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, false);
    for (const Rect& r : rects_)
      for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
          covered[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = true;
    return covered;
  }

 private:
  std::vector<Rect> rects_;
};

// ---- Random sessions ----------------------------------------------------------

// What a session's keys are and what they may change on the screen.
struct PlannedSession {
  std::vector<std::string> keys;
  ScreenMask mayChange;
  bool endsWithExitKey = false;
  int tones = 0;  // one for each clear
  int helps = 0;
};

// Texts that no realistic entry gives: zero, negative, tiny, huge, beyond the
// single range, other bases, nothing at all, no number.
const std::vector<std::string> kExtremeTexts = {
    "0", "-1", "-0", "1e30", "-1e30", "1e-30", "1e39",   "-1e39", "&HFFFF", "&B1",
    "",  "x",  ".",  "1e",   "9e37",  "1e-45", "3.4e38", "-2.5",  "1e-7",   "+&H1",
};
// Extreme q entries that still give short runs (a step of a radian or more,
// or none at all).
const std::vector<std::string> kExtremeQTexts = {"0",  "-1",  "-50",   "",      "x", "1e-3",
                                                 ".1", "&H7", "1e-30", "-1e39", "1"};
// Eccentricities the entry refuses; another entry follows each of them.
const std::vector<std::string> kRefusedEccentricities = {"1", "2", "-1", "1e39", "-.5", "&H1"};

class SessionMaker {
 public:
  explicit SessionMaker(unsigned seed) : random_(seed) {}

  [[nodiscard]] PlannedSession Make(int index) {
    PlannedSession s;
    SetDefaults(params_);
    const int actions = Uniform(0, 8);
    for (int n = 0; n < actions; ++n) AddAction(s);
    if (index % kBigQEvery == kBigQEvery - 1) {
      Entry(s, "q", std::to_string(Uniform(1000, 3000)));
      s.mayChange.Add(kPeriodField);
      AddRun(s);
    }
    s.endsWithExitKey = Chance(0.5);
    if (s.endsWithExitKey) s.keys.push_back("s");
    return s;
  }

 private:
  [[nodiscard]] int Uniform(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }
  [[nodiscard]] double Real(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  [[nodiscard]] bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  template <typename T>
  [[nodiscard]] const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Uniform(0, static_cast<int>(items.size()) - 1))];
  }

  [[nodiscard]] static std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }

  void AddAction(PlannedSession& s) {
    const int kind = Uniform(0, 99);
    if (kind < 40) {
      AddParameterEntry(s);
    } else if (kind < 70) {
      AddRun(s);
    } else if (kind < 80) {
      AddClear(s);
    } else if (kind < 95) {
      AddIgnoredKey(s);
    } else if (kind < 97) {
      AddHelp(s);
    } else {
      AddEccentricity(s);
    }
  }

  // The characters of an entry, sometimes with a slip taken back first.
  void Entry(PlannedSession& s, const std::string& key, const std::string& text) {
    s.keys.push_back(key);
    if (Chance(0.15)) {
      s.keys.push_back(Chance(0.5) ? "9" : "z");
      s.keys.push_back("\b");
    }
    for (const char c : text) s.keys.emplace_back(1, c);
    s.keys.push_back("\r");
  }

  void AddParameterEntry(PlannedSession& s) {
    const bool extreme = Chance(0.3);
    switch (Uniform(0, 8)) {
      case 0:
      case 1: {
        const bool first = Chance(0.5);
        Entry(s, first ? "R" : "r",
              extreme ? Pick(kExtremeTexts) : Format("%.2g", Real(0.02, 1.5)));
        s.mayChange.Add(kLegend);
        break;
      }
      case 2:
      case 3: {
        const bool first = Chance(0.5);
        Entry(s, first ? "L" : "l", extreme ? Pick(kExtremeTexts) : Format("%.2g", Real(0, 2)));
        s.mayChange.Add(kLegend);
        s.mayChange.Add(first ? kL1Button : kL2Button);
        break;
      }
      case 4: {
        const std::string text = extreme ? Pick(kExtremeTexts) : Format("%.3g", Real(0.2, 60));
        Entry(s, "t", text);
        params_.t = EnteredNumber(text);
        s.mayChange.Add(kPeriodField);
        break;
      }
      case 5:
        Entry(s, "q", extreme ? Pick(kExtremeQTexts) : std::to_string(Uniform(1, 25)));
        s.mayChange.Add(kPeriodField);
        break;
      default: {
        static const struct {
          const char* key;
          int fieldY;
          int highest;
        } kAngles[] = {{"w", 368, 360}, {"i", 384, 90}, {"o", 400, 360}};
        const auto& angle = kAngles[Uniform(0, 2)];
        Entry(
            s, angle.key,
            extreme ? Pick(kExtremeTexts) : std::to_string(Uniform(-angle.highest, angle.highest)));
        s.mayChange.Add(AngleField(angle.fieldY));
        break;
      }
    }
  }

  // A refused eccentricity is asked for again at once: the field opens anew
  // and takes the next characters without another "e".
  void AddEccentricity(PlannedSession& s) {
    const std::string accepted = Format("%.2f", Real(0, 0.95));
    if (Chance(0.4)) {
      Entry(s, "e", Pick(kRefusedEccentricities));
      for (const char c : accepted) s.keys.emplace_back(1, c);
      s.keys.push_back("\r");
    } else {
      Entry(s, "e", accepted);
    }
    s.mayChange.Add(AngleField(416));
  }

  void AddRun(PlannedSession& s) {
    s.keys.push_back(std::string(1, static_cast<char>('1' + Uniform(0, 7))));
    s.mayChange.Add(kPlots);
    s.mayChange.Add(kSmallViews);
    s.mayChange.Add(kPalette);
    const auto labelWidth = static_cast<int>(NumberToText(params_.t).size()) * kLabelCharWidth;
    if (kPeriodLabelX + labelWidth > kPlotRightEdge)
      for (const Rect& r : kPeriodLabels) s.mayChange.Add(r);
  }

  void AddClear(PlannedSession& s) {
    s.keys.push_back("c");
    ++s.tones;
    s.mayChange.Add(kPlots);
    s.mayChange.Add(kSmallViews);
    s.mayChange.Add(kClearButton);
  }

  void AddIgnoredKey(PlannedSession& s) {
    static const std::vector<std::string> kIgnored = {
        "z", "0", "9", "\x1b", " ", std::string("\0;", 2), "S", "E"};
    s.keys.push_back(Pick(kIgnored));
  }

  // The help shows the file and waits for one key, which is no command; the
  // program then starts over with the start screen.
  void AddHelp(PlannedSession& s) {
    s.keys.push_back("a");
    s.keys.push_back(Chance(0.5) ? "s" : "1");
    ++s.helps;
    s.mayChange.Clear();
    SetDefaults(params_);
  }

  std::mt19937 random_;
  SystemParams params_;  // as far as the keys so far have changed them
};

// ---- The program and the process ----------------------------------------------

[[nodiscard]] std::string KeysShown(const std::vector<std::string>& keys) {
  std::string shown;
  for (const std::string& key : keys) {
    for (const char c : key) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 32 && byte < 127 && c != '\\') {
        shown += c;
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        shown += escape;
      }
    }
  }
  return shown;
}

struct Ending {
  Framebuffer screen;
  bool atExitKey = false;
  std::size_t tones = 0;
  std::size_t shellCommands = 0;
};

[[nodiscard]] Ending RunSession(const std::vector<std::string>& keys) {
  const auto sim = std::make_unique<Simulator>();
  HeadlessPlatform platform(keys);
  sim->AttachPlatform(platform);
  Ending ending;
  try {
    StartUp(*sim);
    ending.atExitKey = true;
  } catch (const ScriptEnded&) {
  }
  ending.screen = sim->graphics.pixels();
  ending.tones = platform.tones().size();
  ending.shellCommands = platform.logLines().size() - platform.tones().size();
  return ending;
}

// The first pixel, outside the mask, where the screen differs from the start
// screen; "" when there is none.
[[nodiscard]] std::string LayoutDamage(const Framebuffer& screen, const Framebuffer& start,
                                       const ScreenMask& mayChange) {
  const std::vector<bool> covered = mayChange.Covered();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::size_t at =
          static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
      if (covered[at] || screen[at] == start[at]) continue;
      return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
             std::to_string(screen[at]) + ", the start screen has " + std::to_string(start[at]);
    }
  }
  return "";
}

[[nodiscard]] unsigned SoakSeed() {
  const char* text = std::getenv("EBSIM_SOAK_SEED");
  return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20261222u;
}

// Shard n runs sessions n * kSessionsPerShard up to the next shard's first;
// all shards together run the very sequence of kSessions sessions of the seed.
class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, RandomSessionsKeepTheLayoutAndLeakNothing) {
  const SoakEnvironment environment;
  const unsigned seed = SoakSeed();
  const Framebuffer start = RunSession({}).screen;
  SessionMaker maker(seed);
  const int first = GetParam() * kSessionsPerShard;
  const int end = first + kSessionsPerShard;
  // The sessions of the shards before this one are planned, not run, so that
  // this shard's sessions are those of the whole sequence.
  for (int index = 0; index < first; ++index) (void)maker.Make(index);

  std::size_t descriptorsAfterWarmUp = 0;
  std::size_t heapAfterWarmUp = 0;
  int restarts = 0;
  for (int index = first; index < end; ++index) {
    if (index == first + kWarmUpSessions) {
      descriptorsAfterWarmUp = OpenDescriptors();
      heapAfterWarmUp = HeapInUse();
    }
    const PlannedSession plan = maker.Make(index);
    const std::string context = "seed " + std::to_string(seed) + ", session " +
                                std::to_string(index) + ", keys \"" + KeysShown(plan.keys) + "\"";
    Ending ending;
    try {
      ending = RunSession(plan.keys);
    } catch (const ProgramError& error) {
      FAIL() << context << ": ended with error " << error.code() << ": " << error.what();
    }
    restarts += plan.helps;
    ASSERT_EQ(ending.atExitKey, plan.endsWithExitKey) << context;
    ASSERT_EQ(ending.tones, static_cast<std::size_t>(plan.tones)) << context;
    ASSERT_EQ(ending.shellCommands, static_cast<std::size_t>(plan.helps)) << context;
    const std::string damage = LayoutDamage(ending.screen, start, plan.mayChange);
    if (!damage.empty()) {
      const std::string shot = std::string(EBSIM_TEST_OUTPUT_DIR) + "/soak-damage-" +
                               std::to_string(GetParam()) + ".png";  // one per shard
      WritePng(ending.screen, shot);
      FAIL() << context << ": the layout is damaged: " << damage << " (screen in " << shot << ")";
    }
  }
  EXPECT_GT(restarts, 0) << "no session restarted through the help";
  EXPECT_EQ(OpenDescriptors(), descriptorsAfterWarmUp) << "descriptors left open";
  const std::size_t heap = HeapInUse();
  EXPECT_LE(heap, heapAfterWarmUp + kHeapSlackBytes)
      << "the heap grew from " << heapAfterWarmUp << " to " << heap << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Shards, Soak, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& shard) {
                           const int first = shard.param * kSessionsPerShard;
                           return "Sessions" + std::to_string(first) + "To" +
                                  std::to_string(first + kSessionsPerShard - 1);
                         });

}  // namespace
}  // namespace ebsim
