/*
 * Feeds key texts to a Session and inspects the observations state and parameters they leave
 * behind; the keys have been acted on by the time the Session is constructed. Key p runs the
 * period search, P takes the found period over as t, and m times the minima. Further input is
 * scripted afterwards and run by calling CommandLoop again, which leaves with ScriptEnded once the
 * script is used up.
 */
#include "core/panel/analysis_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/panel/click_text.h"
#include "observations_fixture.h"

namespace ebsim::panel_test {
namespace {

namespace layout = analysis_layout;

TEST(AnalysisScreen, TheSearchFindsTheSyntheticPeriodAndPTypesItAsT) {
  // The synthetic star's period is 25: t typed wrong first, then the search's.
  Session s(std::string(kStarKeys) + "t20\rpP");
  const ObservationsScreenState& state = s.sim().observationsScreen;
  ASSERT_TRUE(state.search);
  ASSERT_FALSE(state.search->candidates.empty());
  EXPECT_EQ(state.shown, Screen::kAnalysis);
  // Three periods of data pin it down to some tenths of a per cent.
  EXPECT_NEAR(state.search->period_days, 25, 25 * 5e-3) << state.search->best_period_days;
  // The search works in double precision while t is a float, so the expected value has to be
  // narrowed before an exact comparison.
  EXPECT_EQ(s.sim().params.t, static_cast<float>(state.search->period_days));
}

TEST(AnalysisScreen, ACandidatesLineTypesItsPeriodOrItsDoubleAndEscStopsTheSearch) {
  Session s(std::string(kStarKeys) + "p");
  ASSERT_TRUE(s.sim().observationsScreen.search);
  // A copy, so that the expected periods do not depend on what the later clicks do to the state.
  const PeriodSearchResult search = *s.sim().observationsScreen.search;
  // Builds a click ten pixels inside the left or right edge of a candidate's line. The left side
  // types the period itself, the right side its double.
  const auto onLine = [](int line, bool right) {
    return ClickText({static_cast<std::int16_t>(right ? layout::kCandidates.right - 10
                                                      : layout::kCandidates.left + 10),
                      static_cast<std::int16_t>(layout::kCandidateLinesTop +
                                                layout::kCandidateLineHeight * line)});
  };
  s.started.Script({onLine(0, true)});
  EXPECT_THROW(static_cast<void>(CommandLoop(s.sim())), ScriptEnded);
  EXPECT_EQ(s.sim().params.t, static_cast<float>(search.doubled_period_days));
  // The search may return a single candidate, in which case there is no second line to click.
  if (search.candidates.size() > 1) {
    s.started.Script({onLine(1, false)});
    EXPECT_THROW(static_cast<void>(CommandLoop(s.sim())), ScriptEnded);
    EXPECT_EQ(s.sim().params.t, static_cast<float>(search.candidates[1].period_days));
  }
  // Esc is already waiting when the search starts. A stopped search still leaves a result, marked
  // as stopped.
  Session stopped("p\x1b");
  ASSERT_TRUE(stopped.sim().observationsScreen.search);
  EXPECT_TRUE(stopped.sim().observationsScreen.search->stopped);
}

TEST(AnalysisScreen, TheMinimaAreTimedForTAndTheFoldsEpoch) {
  Session s(std::string(kStarKeys) + "m");
  const ObservationsScreenState& state = s.sim().observationsScreen;
  ASSERT_TRUE(state.minima);
  EXPECT_EQ(state.minimaPeriod_days, 25);
  for (const TimedMinimum& minimum : state.minima->minima)
    EXPECT_LT(std::fabs(minimum.o_minus_c_days), 0.05) << minimum.time_days;
  // Without observations, nothing is searched or timed and the screen says why.
  Session without("pm", false);
  // Both results stay empty rather than holding an empty search or list, and only the message
  // tells the user what to do.
  EXPECT_FALSE(without.sim().observationsScreen.search);
  EXPECT_FALSE(without.sim().observationsScreen.minima);
  EXPECT_NE(without.sim().observationsScreen.message.find("load observations"), std::string::npos);
}

}  // namespace
}  // namespace ebsim::panel_test
