#include "core/panel/command_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "core/panel/click_text.h"
#include "core/program_error.h"
#include "panel_fixture.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

using panel_test::StartedSimulator;

struct KeyOutcome {
  const char* key;
  ActionKind kind;
  const char* pressed;  // the caption of the button it presses
};

// Every click key and the action its click reaches.
constexpr KeyOutcome kKeyOutcomes[] = {
    {"w", ActionKind::kAngle, "w"},      {"i", ActionKind::kAngle, "i"},
    {"o", ActionKind::kAngle, "o"},      {"e", ActionKind::kEccentricity, "e"},
    {"R", ActionKind::kParameter, "R1"}, {"r", ActionKind::kParameter, "R2"},
    {"t", ActionKind::kParameter, "t"},  {"c", ActionKind::kClear, ""},
    {"L", ActionKind::kParameter, "L1"}, {"l", ActionKind::kParameter, "l2"},
    {"q", ActionKind::kParameter, "q"},  {"s", ActionKind::kExit, ""},
    {"1", ActionKind::kColour, "1"},     {"2", ActionKind::kColour, "2"},
    {"3", ActionKind::kColour, "3"},     {"4", ActionKind::kColour, "4"},
    {"5", ActionKind::kColour, "5"},     {"6", ActionKind::kColour, "6"},
    {"7", ActionKind::kColour, "7"},     {"8", ActionKind::kColour, "8"},
};

TEST(KeyTable, EveryClickKeyReachesExactlyOneRegionAndItsAction) {
  for (const KeyOutcome& c : kKeyOutcomes) {
    SCOPED_TRACE(c.key);
    const PanelControl* control = FindKey(c.key);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->action, c.kind);
    EXPECT_EQ(control->pressed.text, c.pressed);
    const VirtualClick click = KeyClick(*control);
    EXPECT_EQ(click.pending, 1);
    int containing = 0;
    for (const PanelControl& other : kPanelControls) {
      if (other.action != ActionKind::kNone && click.x > other.column.after &&
          click.x < other.column.before && click.y >= TargetTop(other) &&
          click.y <= TargetBottom(other))
        ++containing;
    }
    EXPECT_EQ(containing, 1);
    EXPECT_EQ(HitTest(click.x, click.y), control);
  }
}

TEST(KeyTable, HelpKeyMakesNoClickAndOtherTextsAreNoKeys) {
  const PanelControl* help = FindKey("a");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->action, ActionKind::kHelp) << "the caption button's key";
  for (const char* text :
       {"W", "I", "O", "E", "T", "C", "Q", "S", "A", "9", "0", "x", " ", "\r", "ww", "", "\x1b"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FindKey(text), nullptr);
  }
  EXPECT_EQ(FindKey(std::string("\0s", 2)), nullptr) << "an extended key is two characters";
  EXPECT_EQ(FindKey(std::string("\0;", 2)), nullptr);
}

struct HitCase {
  std::int16_t x, y;
  bool hit;
  ActionKind kind;
  const char* key;  // of the control reached
};

// The edges of every range and the columns' exclusive x bounds.
constexpr HitCase kHitCases[] = {
    {521, 215, true, ActionKind::kParameter, "R"},
    {566, 230, true, ActionKind::kParameter, "R"},
    {520, 220, false, {}, ""},
    {567, 220, false, {}, ""},
    {521, 231, false, {}, ""},
    {521, 232, false, {}, ""},
    {521, 233, true, ActionKind::kParameter, "r"},
    {521, 248, true, ActionKind::kParameter, "r"},
    {521, 250, false, {}, ""},
    {521, 268, false, {}, ""},
    {521, 269, true, ActionKind::kParameter, "t"},
    {521, 287, true, ActionKind::kParameter, "t"},
    {521, 288, false, {}, ""},
    {521, 299, false, {}, ""},
    {521, 300, true, ActionKind::kClear, "c"},
    {521, 315, true, ActionKind::kClear, "c"},
    {521, 316, false, {}, ""},
    {521, 322, false, {}, ""},
    {521, 323, true, ActionKind::kColour, "1"},
    {521, 331, true, ActionKind::kColour, "1"},
    {521, 332, false, {}, ""},
    {521, 333, true, ActionKind::kColour, "2"},
    {521, 341, true, ActionKind::kColour, "2"},
    {521, 343, true, ActionKind::kColour, "3"},
    {521, 351, true, ActionKind::kColour, "3"},
    {521, 353, true, ActionKind::kColour, "4"},
    {521, 361, true, ActionKind::kColour, "4"},
    {521, 362, false, {}, ""},
    {521, 368, true, ActionKind::kAngle, "w"},
    {521, 380, true, ActionKind::kAngle, "w"},
    {521, 381, false, {}, ""},
    {521, 384, true, ActionKind::kAngle, "i"},
    {521, 396, true, ActionKind::kAngle, "i"},
    {521, 400, true, ActionKind::kAngle, "o"},
    {521, 412, true, ActionKind::kAngle, "o"},
    {521, 416, true, ActionKind::kEccentricity, "e"},
    {521, 428, true, ActionKind::kEccentricity, "e"},
    {521, 429, false, {}, ""},
    {571, 215, true, ActionKind::kParameter, "L"},
    {614, 230, true, ActionKind::kParameter, "L"},
    {570, 220, false, {}, ""},
    {615, 220, false, {}, ""},
    {571, 233, true, ActionKind::kParameter, "l"},
    {571, 248, true, ActionKind::kParameter, "l"},
    {571, 251, true, ActionKind::kParameter, "q"},
    {571, 266, true, ActionKind::kParameter, "q"},
    {571, 267, false, {}, ""},
    {571, 269, true, ActionKind::kHelp, "a"},  // the caption button: only a real click
    {614, 284, true, ActionKind::kHelp, "a"},
    {571, 285, false, {}, ""},
    {571, 300, true, ActionKind::kExit, "s"},
    {571, 315, true, ActionKind::kExit, "s"},
    {571, 323, true, ActionKind::kColour, "5"},
    {571, 331, true, ActionKind::kColour, "5"},
    {571, 333, true, ActionKind::kColour, "6"},
    {571, 343, true, ActionKind::kColour, "7"},
    {571, 361, true, ActionKind::kColour, "8"},
    {571, 368, false, {}, ""},
    {571, 416, false, {}, ""},
    {568, 300, false, {}, ""},
    {0, 0, false, {}, ""},
};

TEST(HitTest, EachRangeEdgeLeadsToItsOutcomeAndGapsToNone) {
  for (const HitCase& c : kHitCases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const PanelControl* hit = HitTest(c.x, c.y);
    ASSERT_EQ(hit != nullptr, c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(hit->action, c.kind);
    EXPECT_EQ(hit->key, c.key);
  }
}

struct ScreenKeyCase {
  const char* key;
  Screen shown;
  bool acts;
  Screen shownAfter;
};

// Without observations: each key that acts does so at once and draws no run.
constexpr ScreenKeyCase kScreenKeyCases[] = {
    {"v", Screen::kRuns, true, Screen::kObservations},
    {"v", Screen::kObservations, true, Screen::kRuns},
    {"v", Screen::kAnalysis, true, Screen::kObservations},
    {"T", Screen::kObservations, true, Screen::kObservations},
    {"T", Screen::kRuns, false, Screen::kRuns},
    {"T", Screen::kAnalysis, false, Screen::kAnalysis},
    {"P", Screen::kAnalysis, true, Screen::kAnalysis},
    {"P", Screen::kRuns, false, Screen::kRuns},
    {"P", Screen::kObservations, false, Screen::kObservations},
    {"F", Screen::kRuns, false, Screen::kRuns},
    {"F", Screen::kAnalysis, false, Screen::kAnalysis},
    {"R", Screen::kObservations, false, Screen::kObservations},  // a panel key
    {"V", Screen::kRuns, false, Screen::kRuns},
    {"", Screen::kRuns, false, Screen::kRuns},
};

TEST(DispatchScreenKey, AKeyActsOnlyOnTheScreensItBelongsTo) {
  for (const ScreenKeyCase& c : kScreenKeyCases) {
    SCOPED_TRACE(std::string(c.key) + " on screen " + std::to_string(static_cast<int>(c.shown)));
    StartedSimulator started;
    started.sim.observationsScreen.shown = c.shown;
    EXPECT_EQ(DispatchScreenKey(started.sim, c.key), c.acts);
    EXPECT_EQ(started.sim.observationsScreen.shown, c.shownAfter);
    EXPECT_EQ(started.sim.runsStarted, 0);
    EXPECT_EQ(started.sim.click.pending, 0) << "a screen key makes no click";
  }
}

// Runs the loop until it ends or the script is used up at an idle pass.
std::optional<SimulatorEnding> RunLoop(Simulator& sim) {
  try {
    return CommandLoop(sim);
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

TEST(CommandLoop, CapitalsAndExtendedKeysDoNothing) {
  const std::vector<std::string> ignored = {"W",
                                            "T",
                                            "C",
                                            "Q",
                                            "S",
                                            "A",
                                            "I",
                                            "O",
                                            "E",
                                            "x",
                                            "0",
                                            "9",
                                            std::string("\0;", 2),
                                            std::string("\0s", 2),
                                            std::string("\0"
                                                        "3",
                                                        2)};
  for (const std::string& key : ignored) {
    SCOPED_TRACE(key);
    StartedSimulator started({key});
    const Framebuffer before = started.sim.graphics.pixels();
    const SystemParams paramsBefore = started.sim.params;
    EXPECT_EQ(RunLoop(started.sim), std::nullopt);
    EXPECT_TRUE(SameFrame(started.sim.graphics.pixels(), before));
    EXPECT_TRUE(started.platform->tones.empty());
    EXPECT_EQ(started.sim.click.pending, 0);
    EXPECT_EQ(started.sim.click.x, 0);
    EXPECT_EQ(started.sim.params.t, paramsBefore.t);
    EXPECT_EQ(started.platform->idles, 1) << "only the pass that found no key idles";
  }
}

TEST(CommandLoop, ExitKeyEndsAtOnceWithoutDrawingOrSound) {
  StartedSimulator started({"s", "3"});
  const Framebuffer before = started.sim.graphics.pixels();
  EXPECT_EQ(RunLoop(started.sim), SimulatorEnding::kExit);
  EXPECT_TRUE(SameFrame(started.sim.graphics.pixels(), before));
  EXPECT_TRUE(started.platform->tones.empty());
  EXPECT_EQ(started.platform->idles, 0);
  EXPECT_EQ(started.platform->keysWaiting(), 1u);
}

TEST(CommandLoop, ClickStaysSetAfterItsDispatchAndIsNotActedOnAgain) {
  StartedSimulator started({"c"});
  EXPECT_EQ(RunLoop(started.sim), std::nullopt);
  EXPECT_EQ(started.sim.click.x, 522);
  EXPECT_EQ(started.sim.click.y, 300);
  EXPECT_EQ(started.sim.click.pending, 0);
  EXPECT_EQ(started.platform->tones.size(), 1u) << "the idle pass does not clear again";
}

TEST(CommandLoop, EveryPassStartsOnTheWholeScreenWithoutWorldWindow) {
  StartedSimulator started({"c", "W"});
  started.sim.graphics.SetViewport(10, 10, 20, 20);
  started.sim.graphics.SetWorldWindow(0, 0, 1, 1, YAxis::kUp);
  bool allReset = true;
  Graphics& g = started.sim.graphics;
  started.platform->onPoll = [&] {
    allReset = allReset && g.viewport().vpLeft == 0 && g.viewport().vpRight == 639 &&
               g.viewport().vpTop == 0 && g.viewport().vpBottom == 479 && !g.world().enabled;
  };
  EXPECT_EQ(RunLoop(started.sim), std::nullopt);
  EXPECT_EQ(started.platform->polls, 3);
  EXPECT_TRUE(allReset);
}

TEST(CommandLoop, IdlePassFinishesWithTheAngleRuleAndClearsTheConnectFlag) {
  StartedSimulator started;
  started.sim.params.iDeg = 90;
  started.sim.run.connectFlag = 1;
  EXPECT_EQ(RunLoop(started.sim), std::nullopt);
  EXPECT_EQ(started.sim.params.i, 1.57079625f);
  EXPECT_EQ(started.sim.run.connectFlag, 0);
}

TEST(CommandLoop, HelpKeyShowsTheHelpAndAsksForARestart) {
  StartedSimulator started({"a", "x", "3"});
  EXPECT_EQ(RunLoop(started.sim), SimulatorEnding::kRestart);
  EXPECT_EQ(started.platform->polls, 1) << "nothing more of the pass, no further pass";
}

TEST(CommandLoop, ClickTextSetsTheVirtualClickAndActsAsTheKeyWould) {
  StartedSimulator byKey(panel_test::FakePlatform::Keys("3"));
  StartedSimulator byClick({ClickText({530, 343})});
  EXPECT_FALSE(RunLoop(byKey.sim));
  EXPECT_FALSE(RunLoop(byClick.sim));
  EXPECT_EQ(byClick.sim.click.x, 530);
  EXPECT_EQ(byClick.sim.click.y, 343);
  EXPECT_EQ(byClick.sim.click.pending, 0);
  EXPECT_EQ(byClick.sim.params.colour, 2);
  EXPECT_TRUE(SameFrame(byClick.sim.graphics.pixels(), byKey.sim.graphics.pixels()));
}

TEST(CommandLoop, ClickOnTheCaptionButtonShowsTheHelpAndAsksForARestart) {
  StartedSimulator started({ClickText({590, 275}), "x"});
  EXPECT_EQ(RunLoop(started.sim), SimulatorEnding::kRestart);
  ASSERT_EQ(started.platform->shellCommands.size(), 1u);
}

TEST(CommandLoop, ClickOutsideEveryRegionDoesNothing) {
  StartedSimulator clicked({ClickText({100, 100}), ClickText({568, 300}), ClickText({590, 290})});
  StartedSimulator untouched;
  EXPECT_FALSE(RunLoop(clicked.sim));
  EXPECT_TRUE(SameFrame(clicked.sim.graphics.pixels(), untouched.sim.graphics.pixels()));
  EXPECT_TRUE(clicked.platform->shellCommands.empty());
}

TEST(FinishPass, ClearsTheConnectFlagAndConvertsTheAnglesInOrder) {
  Simulator sim;
  SetDefaults(sim.params);
  sim.run.connectFlag = 1;
  sim.params.wDeg = 90;
  sim.params.iDeg = -30;
  sim.params.oDeg = 400;
  FinishPass(sim);
  EXPECT_EQ(sim.run.connectFlag, 0);
  EXPECT_EQ(sim.params.w, 1.57079625f);
  EXPECT_FLOAT_EQ(sim.params.i, -0.5235987f);
  EXPECT_FLOAT_EQ(sim.params.o, 6.981317f);
}

}  // namespace
}  // namespace ebsim

namespace ebsim {
namespace {

// The run leaves the connect flag set; only a pass without a run clears it.
TEST(CommandLoop, PassAfterARunGoesStraightToTheNextPollWithoutFinishing) {
  StartedSimulator started({"3", "W"});
  std::vector<float> flagsAtPoll;
  started.platform->onPoll = [&] { flagsAtPoll.push_back(started.sim.run.connectFlag); };
  EXPECT_EQ(RunLoop(started.sim), std::nullopt);
  EXPECT_EQ(flagsAtPoll, (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(started.platform->idles, 1);
}

}  // namespace
}  // namespace ebsim
