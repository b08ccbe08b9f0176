#include "core/panel/actions.h"

#include <gtest/gtest.h>

#include <string>

#include "core/panel/command_loop.h"
#include "core/panel/layout.h"
#include "core/program_error.h"
#include "core/toolkit/buttons.h"
#include "panel_fixture.h"

namespace ebsim {
namespace {

using panel_test::CountColour;
using panel_test::FakePlatform;
using panel_test::SameRegion;
using panel_test::StartedSimulator;

// Runs an action that may stop in an entry field when the script is used up.
template <typename Action>
bool RunsToItsEnd(Action action) {
  try {
    action();
    return true;
  } catch (const ScriptEnded&) {
    return false;
  }
}

// A picture of a button as the toolkit draws it, to compare boxes against.
Graphics ButtonPicture(bool raised, float x, float y, float w, float h, std::string_view label,
                       PaletteIndex colour) {
  Graphics g;
  g.SetScreenMode(12);
  g.ClearScreen();
  if (raised) {
    DrawButtonUp(g, x, y, w, h, label, colour);
  } else {
    DrawButtonDown(g, x, y, w, h, label, colour);
  }
  return g;
}

bool ShowsButton(const Graphics& g, bool raised, float x, float y, float w, float h,
                 std::string_view label, PaletteIndex colour) {
  const Graphics expected = ButtonPicture(raised, x, y, w, h, label, colour);
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  return SameRegion(g, expected, left, top, left + static_cast<int>(w), top + static_cast<int>(h));
}

bool LegendAsDrawnFrom(const Graphics& g, const SystemParams& params) {
  Graphics expected;
  expected.SetScreenMode(12);
  expected.ClearScreen();
  DrawLegend(expected, params);
  return SameRegion(g, expected, 520, 443, 638, 478);
}

struct ParameterCase {
  const char* key;
  const char* name;
  float SystemParams::*value;
  std::string SystemParams::*text;
  const char* raisedLabel;
};

constexpr ParameterCase kParameterCases[] = {
    {"R", "r1", &SystemParams::r1, &SystemParams::r1Text, "R1"},
    {"r", "r2", &SystemParams::r2, &SystemParams::r2Text, "R2"},
    {"t", "t", &SystemParams::t, nullptr, "t"},
    {"L", "l1", &SystemParams::l1, &SystemParams::l1Text, "l1"},
    {"l", "l2", &SystemParams::l2, &SystemParams::l2Text, "l2"},
    {"q", "q", &SystemParams::q, nullptr, "q"},
};

TEST(EnterParameter, StoresTheNumberAndTheTypedTextAndRedrawsTheLegend) {
  for (const ParameterCase& c : kParameterCases) {
    SCOPED_TRACE(c.name);
    StartedSimulator started(FakePlatform::Keys("2.5\r"));
    Simulator& sim = started.sim;
    const SystemParams before = sim.params;
    const PanelControl& button = ControlOfKey(c.key);
    ASSERT_TRUE(RunsToItsEnd([&] { EnterParameter(sim, button); }));
    EXPECT_EQ(sim.params.*c.value, 2.5f);
    if (c.text != nullptr) {
      EXPECT_EQ(sim.params.*c.text, " 2.5");
    }
    for (auto text : {&SystemParams::r1Text, &SystemParams::r2Text, &SystemParams::l1Text,
                      &SystemParams::l2Text}) {
      if (text != c.text) {
        EXPECT_EQ(sim.params.*text, before.*text);
      }
    }
    EXPECT_TRUE(ShowsButton(sim.graphics, true, button.x, button.y, button.width, button.height,
                            c.raisedLabel, PaletteIndex::kBlack));
    EXPECT_TRUE(LegendAsDrawnFrom(sim.graphics, sim.params));
  }
}

TEST(EnterParameter, PeriodAndSamplingTextsStayAboveTheLegend) {
  for (const char* key : {"t", "q"}) {
    StartedSimulator started(FakePlatform::Keys("50\r"));
    EnterParameter(started.sim, ControlOfKey(key));
    EXPECT_GT(CountColour(started.sim.graphics, 522, 430, 558, 442, 4), 0);
  }
}

struct TypedCase {
  const char* keys;
  float r1;
  const char* r1Text;
};

TEST(EnterParameter, TextThatIsNoNumberGivesZeroAndIsShownAsTyped) {
  const TypedCase cases[] = {
      {"abc\r", 0, " abc"},         {"\r", 0, " "}, {"-3\r", -3, " -3"}, {"1,5\r", 1.5f, " 1,5"},
      {"12345\r", 12345, " 12345"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.keys);
    StartedSimulator started(FakePlatform::Keys(c.keys));
    EnterParameter(started.sim, ControlOfKey("R"));
    EXPECT_EQ(started.sim.params.r1, c.r1);
    EXPECT_EQ(started.sim.params.r1Text, c.r1Text);
  }
}

TEST(EnterParameter, ShowsTheButtonPressedWhileTheFieldIsOpen) {
  StartedSimulator started(FakePlatform::Keys("7"));
  const PanelControl& l2 = ControlOfKey("l");
  EXPECT_FALSE(RunsToItsEnd([&] { EnterParameter(started.sim, l2); }));
  EXPECT_TRUE(ShowsButton(started.sim.graphics, false, l2.x, l2.y, l2.width, l2.height, "l2",
                          PaletteIndex::kBlue));
}

TEST(EnterAngle, StoresDegreesAndFinishesThePassIntoRadians) {
  const float SystemParams::*radians[] = {&SystemParams::w, &SystemParams::i, &SystemParams::o};
  const char* const keys[] = {"w", "i", "o"};
  for (std::size_t k = 0; k < 3; ++k) {
    const PanelControl& button = ControlOfKey(keys[k]);
    SCOPED_TRACE(button.key);
    StartedSimulator started(FakePlatform::Keys("90\r"));
    Simulator& sim = started.sim;
    EnterAngle(sim, button);
    EXPECT_EQ(sim.params.*button.entry.value, 90.0f);
    EXPECT_EQ(sim.params.*radians[k], 1.57079625f);
    EXPECT_TRUE(
        ShowsButton(sim.graphics, true, 522, button.y, 35, 12, button.key, PaletteIndex::kBlue));
    const int y = static_cast<int>(button.y);
    EXPECT_GT(CountColour(sim.graphics, 560, y, 595, y + 12, 4), 0) << "typed text stays";
    EXPECT_TRUE(LegendAsDrawnFrom(sim.graphics, sim.params));
  }
}

TEST(EnterAngle, TakesAnyNumberOfDegreesWithoutRangeCheck) {
  for (const char* keys : {"400\r", "-30\r"}) {
    StartedSimulator started(FakePlatform::Keys(keys));
    EnterAngle(started.sim, ControlOfKey("w"));
    EXPECT_EQ(started.sim.params.wDeg, std::stof(keys));
  }
}

struct EccentricityCase {
  const char* keys;
  bool accepted;
  float e;
};

TEST(EnterEccentricity, AsksAgainUntilTheValueLiesFromZeroUpToOne) {
  const EccentricityCase cases[] = {
      {"0.5\r", true, 0.5f},
      {"\r", true, 0},
      {"0\r", true, 0},
      {"1\r", false, 1},
      {"2\r", false, 2},
      {"-0.5\r", false, -0.5f},
      {"1\r2\r-.5\r.25\r", true, 0.25f},
      {"abc\r", true, 0},
      {".999\r", true, 0.999f},
  };
  for (const EccentricityCase& c : cases) {
    SCOPED_TRACE(c.keys);
    StartedSimulator started(FakePlatform::Keys(c.keys));
    EXPECT_EQ(RunsToItsEnd([&] { EnterEccentricity(started.sim); }), c.accepted);
    EXPECT_EQ(started.sim.params.e, c.e);
    EXPECT_EQ(started.platform->keysWaiting(), 0u);
    // Asked again: the button is pressed anew over the raised one.
    const bool pressed = !c.accepted;
    EXPECT_TRUE(ShowsButton(started.sim.graphics, !pressed, 522, 416, 35, 12, "e",
                            pressed ? PaletteIndex::kGreen : PaletteIndex::kBlue));
  }
}

TEST(EnterEccentricity, GivesUpTheEarlierValueAtOnce) {
  StartedSimulator started;
  EXPECT_FALSE(RunsToItsEnd([&] { EnterEccentricity(started.sim); }));
  EXPECT_EQ(started.sim.params.e, 2.0f);
}

TEST(ClearPlots, SoundsTheToneRelabelsTheButtonAndEmptiesTheViews) {
  StartedSimulator started;
  Simulator& sim = started.sim;
  const Framebuffer layout = sim.graphics.pixels();
  const int marks[][2] = {{10, 30}, {300, 200}, {10, 290}, {300, 400}, {570, 55}, {570, 160}};
  for (const auto& m : marks)
    sim.graphics.SetPixel(static_cast<float>(m[0]), static_cast<float>(m[1]), PaletteIndex::kRed);
  sim.run.connectFlag = 1;
  ClearPlots(sim);
  ASSERT_EQ(started.platform->tones.size(), 1u);
  EXPECT_EQ(started.platform->tones[0].frequency_hz, 1000.0f);
  EXPECT_EQ(started.platform->tones[0].duration_ticks, 0.8f);
  EXPECT_TRUE(ShowsButton(sim.graphics, true, 522, 300, 45, 15, "cls", PaletteIndex::kBlack));
  for (const auto& m : marks)
    EXPECT_EQ(sim.graphics.At(m[0], m[1]), layout[static_cast<std::size_t>(m[1] * 640 + m[0])]);
  EXPECT_EQ(sim.run.connectFlag, 0);
  // The separation frame gets its y ticks every a/10 instead of a/5.
  Graphics relaidOut;
  relaidOut.pixels() = layout;
  EXPECT_FALSE(SameRegion(sim.graphics, relaidOut, 5, 20, 515, 275));
  EXPECT_TRUE(SameRegion(sim.graphics, relaidOut, 5, 280, 515, 470));
  EXPECT_TRUE(SameRegion(sim.graphics, relaidOut, 0, 316, 639, 479))
      << "panel below clear untouched";
}

struct DegenerateClearCase {
  const char* name;
  void (*change)(SystemParams&);
  bool separationCleared, lightCleared;
};

TEST(ClearPlots, LeavesOutAFrameItCannotDrawAndKeepsRunning) {
  const DegenerateClearCase cases[] = {
      {"period 0", [](SystemParams& p) { p.t = 0; }, true, true},
      {"negative period", [](SystemParams& p) { p.t = -25; }, true, true},
      {"no luminosity", [](SystemParams& p) { p.l1 = p.l2 = 0; }, true, false},
      {"infinite luminosity", [](SystemParams& p) { p.l1 = 1e38f, p.l2 = 1e38f * 10; }, true,
       false},
      {"huge luminosities", [](SystemParams& p) { p.l1 = 3e38f, p.l2 = 3e38f; }, true, false},
      {"stored period 0",
       [](SystemParams& p) { p.t = 0, p.separationFrame.xMin = p.separationFrame.xMax = 0; }, false,
       false},
  };
  for (const DegenerateClearCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartedSimulator started;
    Simulator& sim = started.sim;
    c.change(sim.params);
    sim.graphics.SetPixel(10, 30, PaletteIndex::kRed);
    sim.graphics.SetPixel(10, 290, PaletteIndex::kRed);
    ASSERT_NO_THROW(ClearPlots(sim));
    EXPECT_EQ(sim.graphics.At(10, 30), c.separationCleared ? 7 : 4);
    EXPECT_EQ(sim.graphics.At(10, 290), c.lightCleared ? 7 : 4);
    EXPECT_EQ(started.platform->tones.size(), 1u);
  }
}

TEST(ChooseColour, PressesTheChosenButtonSetsTheColourAndRuns) {
  for (const PanelControl* palette : kPaletteControls) {
    const PanelControl& button = *palette;
    SCOPED_TRACE(button.key);
    StartedSimulator started;
    Simulator& sim = started.sim;
    sim.run.connectFlag = 1;
    ChooseColour(sim, button);
    EXPECT_EQ(sim.params.colour, StoredColour(button.choice.colour));
    EXPECT_EQ(started.platform->steps, 315) << "the default run";
    sim.graphics.ResetViewport();
    sim.graphics.ResetWorldWindow();
    EXPECT_TRUE(ShowsButton(sim.graphics, false, button.x, button.y, 10, 8, button.key,
                            PaletteIndex::kRed));
    for (const PanelControl* other : kPaletteControls) {
      if (other != &button) {
        EXPECT_TRUE(ShowsButton(sim.graphics, true, other->x, other->y, 10, 8, other->key,
                                PaletteIndex::kBlack));
      }
    }
  }
}

TEST(ChooseColour, AnEarlierChoiceNoLongerShows) {
  StartedSimulator started;
  ChooseColour(started.sim, ControlOfKey("3"));
  started.sim.graphics.ResetViewport();
  started.sim.graphics.ResetWorldWindow();
  ChooseColour(started.sim, ControlOfKey("6"));
  started.sim.graphics.ResetViewport();
  EXPECT_TRUE(ShowsButton(started.sim.graphics, true, 530, 343, 10, 8, "3", PaletteIndex::kBlack));
  EXPECT_TRUE(ShowsButton(started.sim.graphics, false, 575, 333, 10, 8, "6", PaletteIndex::kRed));
}

}  // namespace
}  // namespace ebsim
