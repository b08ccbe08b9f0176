/*
 * Types scripted keys into a whole session and then inspects its two pictures, the runs' screen
 * and the observations screen, together with the run list, the last fit and the epoch. A Session
 * runs the command loop until its keys are used up; tests that need clicks then script more input
 * and enter the loop again on the same simulator. The observations are made from a run of the
 * program itself, three periods of 25 from time 1000, so the same values must fit them almost
 * perfectly.
 */
#include "core/panel/observations_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/panel/click_text.h"
#include "core/panel/command_loop.h"
#include "core/panel/panel_controls.h"
#include "core/panel/run_simulator.h"
#include "core/program_error.h"
#include "observations_fixture.h"
#include "panel_fixture.h"
#include "support/same_frame.h"

namespace ebsim::panel_test {
namespace {

namespace layout = observations_layout;

TEST(ObservationsScreen, TheRunsScreenIsWhatTheSameKeysWithoutTheScreenKeyDraw) {
  // Runs, entries and a clear made on the observations screen draw the runs'
  // screen exactly as when they are made there.
  const std::string keys = std::string(kStarKeys) + "3r.05\r5e.2\rw30\r2ci80\r1";
  // The first session never leaves the runs' screen, the second goes away and comes back, and the
  // third stays away. The third shows that the hidden picture is kept up to date and not just
  // repainted on the return.
  Session plain(keys);
  Session switching("v" + keys + "v");
  Session shownAtTheEnd("v" + keys);
  EXPECT_TRUE(SameFrame(plain.sim().graphics.pixels(), switching.sim().graphics.pixels()));
  EXPECT_TRUE(SameFrame(plain.sim().graphics.pixels(), shownAtTheEnd.sim().graphics.pixels()));
  // Addresses are compared, not contents: shownPixels has to refer to the buffer of the screen now
  // shown.
  EXPECT_EQ(&switching.sim().shownPixels(), &switching.sim().graphics.pixels());
  EXPECT_EQ(&shownAtTheEnd.sim().shownPixels(),
            &shownAtTheEnd.sim().observationsScreen.graphics.pixels());
}

TEST(ObservationsScreen, ShowsThePointsWithTheModelOnThemAndTheFitOfTheRun) {
  Session s(std::string("v") + kStarKeys + "3");
  const Graphics& screen = s.sim().observationsScreen.graphics;
  constexpr PaletteIndex kGreen = PaletteIndex::kGreen;
  for (const ScreenRect& r : {layout::kFold, layout::kPrimary, layout::kSecondary}) {
    SCOPED_TRACE(r.left);
    EXPECT_GT(CountColour(screen, r.left, r.top, r.right, r.bottom, kGreen), 30);
    // The points stay visible beside the line that lies on them.
    EXPECT_GT(CountColour(screen, r.left, r.top, r.right, r.bottom, PaletteIndex::kDarkGrey), 30);
  }
  // A model made of the same run's steps fits to the interpolation's error.
  ASSERT_TRUE(s.sim().lastFit);
  // Not zero, because the observations keep every third step of the run and the model is
  // interpolated between its steps.
  EXPECT_LT(s.sim().lastFit->rms, 1e-3);
  ASSERT_EQ(s.sim().observationsScreen.runs.size(), 1u);
  EXPECT_EQ(s.sim().observationsScreen.runs[0].rms, s.sim().lastFit->rms);
  // Residuals on a zero line: no point lies far from the middle of its panel.
  const ScreenRect& res = layout::kFoldResiduals;
  // Looks for stray points from the top of the panel down to four rows above the middle, then asks
  // for more than 100 in the three rows around the middle.
  const int middle = (res.top + res.bottom) / 2;
  EXPECT_EQ(CountColour(screen, res.left, res.top, res.right, middle - 4, PaletteIndex::kDarkGrey),
            0);
  EXPECT_GT(
      CountColour(screen, res.left, middle - 1, res.right, middle + 1, PaletteIndex::kDarkGrey),
      100);
}

TEST(ObservationsScreen, AWrongPeriodFitsWorseAndTheBestRunIsKept) {
  // Three runs: the right period, one of 25.2, and the right one again. An error of 0.2 is under
  // one percent, but it adds up from cycle to cycle and pulls the eclipses apart.
  Session s(std::string("v") + kStarKeys + "3t25.2\r2t25\r5");
  const auto& runs = s.sim().observationsScreen.runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_GT(runs[1].rms, 10 * runs[0].rms);
  // Exact equality: a run's fit depends on its values and not on the runs before it.
  EXPECT_EQ(runs[2].rms, runs[0].rms);
  // The list holds each run's own parameters, so this one still has 25.2 after t was set back to
  // 25.
  EXPECT_EQ(runs[1].params.t, 25.2f);
}

TEST(ObservationsScreen, ListsTheLastEightRunsUntilTheClear) {
  // Ten runs with eight listed leave 3 to 10, the oldest in front.
  Session s("v3333333333");
  ASSERT_EQ(s.sim().observationsScreen.runs.size(), kListedRuns);
  EXPECT_EQ(s.sim().observationsScreen.runs.front().run, 3);
  Session cleared("v33c");
  EXPECT_TRUE(cleared.sim().observationsScreen.runs.empty());
  EXPECT_FALSE(cleared.sim().observationsScreen.model);
}

TEST(ObservationsScreen, TheEpochKeyRefoldsOnTheObservationsScreenOnly) {
  // On the runs' screen T is no key: what follows it is typed as ever.
  Session onRuns("T1000.5\r");
  // The same keys without the T. Equal epochs and pictures show that the T changed nothing and
  // swallowed nothing.
  Session plain("1000.5\r");
  EXPECT_EQ(onRuns.sim().observed->epoch_days, plain.sim().observed->epoch_days);
  EXPECT_TRUE(SameFrame(onRuns.sim().graphics.pixels(), plain.sim().graphics.pixels()));
  // Typed with a decimal comma, and carried by whole periods (25) to the
  // primary minimum nearest the middle of the data (1000 to 1075).
  Session typed("vT1000,25\r");
  // The middle of the data is about 1037.5. From 1000.25 the candidates are 1025.25, 12.25 away,
  // and 1050.25, 12.75 away, so the first is taken.
  EXPECT_EQ(typed.sim().observed->epoch_days, 1025.25);
  Session refused("vT12x\r");
  EXPECT_EQ(refused.sim().observed->epoch_days, plain.sim().observed->epoch_days);
  EXPECT_NE(refused.sim().observationsScreen.message.find("no time"), std::string::npos);
  Session carried("vT1250\r");
  // Carrying works backwards too: nine periods down from 1250 give 1025. That is as far from
  // 1037.5 as 1050 is, and the earlier one is expected.
  EXPECT_EQ(carried.sim().observed->epoch_days, 1250 - 9 * 25);
  // A Julian date for times in no scale the curve names cannot be taken.
  Session julian("vT2459000.5\r");
  EXPECT_EQ(julian.sim().observed->epoch_days, plain.sim().observed->epoch_days);
  EXPECT_NE(julian.sim().observationsScreen.message.find("Julian date"), std::string::npos);
}

TEST(ObservationsScreen, ClicksOnItAreItsOwnAndItsButtonGoesBack) {
  const PanelControl& three = ControlOfKey("3");
  // A point inside the runs' screen button for colour 3. The casts are needed because braces do
  // not allow an int to narrow to int16_t.
  const std::string onPalette =
      ClickText({static_cast<std::int16_t>(three.x + 2), static_cast<std::int16_t>(three.y + 2)});
  Session s("v");
  s.started.Script({onPalette});
  EXPECT_THROW(static_cast<void>(CommandLoop(s.sim())), ScriptEnded);
  // The button belongs to the hidden screen, so the click must not start a run.
  EXPECT_EQ(s.sim().runsStarted, 0);
  EXPECT_EQ(s.sim().observationsScreen.shown, Screen::kObservations);
  // The first click goes back to the runs' screen; the second, at the same spot as before, now
  // hits the palette button and starts a run.
  s.started.Script(
      {ClickText({static_cast<std::int16_t>(layout::kControls.front().button.left + 5),
                  static_cast<std::int16_t>(layout::kControls.front().button.top + 5)}),
       onPalette});
  EXPECT_THROW(static_cast<void>(CommandLoop(s.sim())), ScriptEnded);
  EXPECT_EQ(s.sim().observationsScreen.shown, Screen::kRuns);
  EXPECT_EQ(s.sim().runsStarted, 1);
}

TEST(ObservationsScreen, ATapOnTheLightCurveShowsItWhenThereAreObservations) {
  const std::string onLightCurve = ClickText({200, 400});
  Session observing("");
  observing.started.Script({onLightCurve});
  EXPECT_THROW(static_cast<void>(CommandLoop(observing.sim())), ScriptEnded);
  EXPECT_EQ(observing.sim().observationsScreen.shown, Screen::kObservations);
  Session without("", false);
  // A copy taken before the tap, to show that without observations the tap leaves the picture
  // untouched.
  const Framebuffer before = without.sim().graphics.pixels();
  without.started.Script({onLightCurve});
  EXPECT_THROW(static_cast<void>(CommandLoop(without.sim())), ScriptEnded);
  EXPECT_EQ(without.sim().observationsScreen.shown, Screen::kRuns);
  EXPECT_TRUE(SameFrame(without.sim().graphics.pixels(), before));
}

TEST(ObservationsScreen, TheHelpIsShownOnTheRunsScreenAndTheRestartShowsItAgain) {
  // The keys run out while the help is open, which is drawn on the runs' screen although v had
  // chosen the other.
  Session s("v3a");
  EXPECT_EQ(&s.sim().shownPixels(), &s.sim().graphics.pixels());
  s.started.Script({"s"});
  // The single key s ends this run of the simulator, so it returns instead of throwing
  // ScriptEnded. The choice of screen outlives the restart; the list of runs does not.
  EXPECT_EQ(RunSimulator(s.sim()), SimulatorEnding::kExit);
  EXPECT_EQ(s.sim().observationsScreen.shown, Screen::kObservations);
  EXPECT_TRUE(s.sim().observationsScreen.runs.empty());
}

TEST(ObservationsScreen, WithoutObservationsItSaysHowToLoadThemAndStillListsRuns) {
  Session s("v3c5", false);
  const Graphics& screen = s.sim().observationsScreen.graphics;
  EXPECT_GT(CountColour(screen, 36, 46, 633, 343, PaletteIndex::kBlack), 200);  // the text
  EXPECT_EQ(s.sim().observationsScreen.runs.size(), 1u);
  // With nothing to compare against, the run is listed with NaN as its rms. NaN equals nothing,
  // itself included, so isnan is needed.
  EXPECT_TRUE(std::isnan(s.sim().observationsScreen.runs[0].rms));
}

TEST(ObservationsScreen, DegenerateValuesDrawWithoutFailing) {
  // No period, no light, a period of 1e30: the screen is drawn, nothing throws.
  for (const char* keys : {"t0\r3", "L0\rl0\r3", "t1e30\r3", "q0\r3", "t-5\r3"}) {
    SCOPED_TRACE(keys);
    // Session expects ScriptEnded, so any other exception from the drawing is reported as a
    // failure there.
    Session s(std::string("v") + keys);
    EXPECT_EQ(s.sim().observationsScreen.shown, Screen::kObservations);
  }
}

TEST(EnteredEpoch, ReadsADecimalInFullAndNothingElse) {
  struct Case {
    const char* typed;
    std::optional<double> expected;
  };
  // The whole text must be one finite decimal; blanks around it and a comma as the point are
  // allowed. 1.2.3 is refused outright, where EnteredNumber would read the front part, and 1e999
  // is refused because it overflows a double. The digits of 1969.5077123 need a double: floats
  // near it are about 0.0001 apart.
  const Case cases[] = {
      {"1969.5077123", 1969.5077123},
      {"1969,5077", 1969.5077},
      {" 2459000.25 ", 2459000.25},
      {"-3e2", -300},
      {"", std::nullopt},
      {"12x", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"0x10", std::nullopt},
      {"1e999", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(EnteredEpoch(c.typed), c.expected);
  }
}

}  // namespace
}  // namespace ebsim::panel_test
