#include "core/panel/observations_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/numbers/float_text.h"
#include "core/panel/click_text.h"
#include "core/panel/panel_controls.h"
#include "observations_fixture.h"

namespace ebsim::panel_test {
namespace {

namespace layout = observations_layout;

// The synthetic star from values off by some 10 %: r1, r2 and i wrong.
constexpr const char* kOffKeys = "R.22\rr.09\ri88\r";

TEST(FitObservations, FindsTheValuesOfTheCurveAndRunsThemInTheNextColour) {
  Session s(std::string(kStarKeys) + "3" + kOffKeys + "f");
  const Simulator& sim = s.sim();
  ASSERT_TRUE(sim.observationsScreen.fit);
  const FitResult& result = sim.observationsScreen.fit->result;
  EXPECT_NEAR(result.values.r1, 0.2, 1e-3);
  EXPECT_NEAR(result.values.r2, 0.1, 1e-3);
  EXPECT_NEAR(result.values.iDeg, 90, 0.3);
  // The values were typed as entries type them, and a run drew them: green
  // (3) came before, so the fit's run is cyan (4).
  EXPECT_EQ(sim.params.r1, static_cast<float>(result.values.r1));
  EXPECT_EQ(sim.params.r1Text, " " + std::string(ShortestFloatText(sim.params.r1)));
  EXPECT_EQ(sim.params.iDeg, static_cast<float>(result.values.iDeg));
  EXPECT_EQ(sim.runsStarted, 2);
  EXPECT_EQ(sim.params.colour, StoredColour(ControlOfKey("4").choice.colour));
  EXPECT_EQ(sim.observationsScreen.fit->run, 2);
  ASSERT_TRUE(sim.lastFit);
  EXPECT_LT(sim.lastFit->rms, 1e-3);
  EXPECT_EQ(sim.observationsScreen.shown, Screen::kObservations);
  EXPECT_NE(sim.observationsScreen.message.find("converged"), std::string::npos)
      << sim.observationsScreen.message;
}

TEST(FitObservations, KeysTypedMeanwhileWaitAndEscapeStopsWithTheBestSoFar) {
  // Esc at the first look at the keys: one iteration, its values kept.
  Session stopped(std::string(kOffKeys) + "f\x1b");
  ASSERT_TRUE(stopped.sim().observationsScreen.fit);
  const ScreenFit& fit = *stopped.sim().observationsScreen.fit;
  EXPECT_EQ(fit.result.ending, FitEnding::kStoppedByCallback);
  EXPECT_EQ(fit.result.iterations, 1);
  EXPECT_EQ(stopped.sim().params.r2, static_cast<float>(fit.result.values.r2));
  // A key typed during the fit comes after the fit's own: c clears the plots
  // once the fit's run has drawn.
  Session typed(std::string(kOffKeys) + "fc");
  EXPECT_EQ(typed.sim().runsStarted, 1);
  EXPECT_TRUE(typed.sim().observationsScreen.runs.empty());
}

TEST(FitObservations, WithNothingToFitTheValuesStayAndTheScreenSaysWhy) {
  struct Case {
    const char* keys;
    bool observing;
    const char* said;
  };
  const Case cases[] = {
      {"f", false, "load observations"},
      {"vFr1\rvF\r", true, ""},  // an empty list keeps the one before
      {"i0\rf", true, "no eclipse"},
      {"t0\rf", true, "no eclipse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s(c.keys, c.observing);
    EXPECT_EQ(s.sim().runsStarted, 0);
    EXPECT_FALSE(s.sim().observationsScreen.fit);
    EXPECT_NE(s.sim().observationsScreen.message.find(c.said), std::string::npos)
        << s.sim().observationsScreen.message;
  }
}

TEST(FitObservations, TheFreeValuesAreChosenByTheFKeyAndByTaps) {
  Session typed(std::string("vFr2, i\r") + kOffKeys + "f");
  ASSERT_TRUE(typed.sim().observationsScreen.fitFree);
  EXPECT_EQ(FitParametersText(*typed.sim().observationsScreen.fitFree), "r2,i");
  // r1 was not freed: it keeps its wrong value.
  EXPECT_EQ(typed.sim().params.r1, 0.22f);
  Session refused("vFr1,x\r");
  EXPECT_FALSE(refused.sim().observationsScreen.fitFree);
  EXPECT_NE(refused.sim().observationsScreen.message.find("'x'"), std::string::npos);
  // A tap on the line of the share frees it; a second fixes it again.
  const std::string onShare =
      ClickText({static_cast<std::int16_t>(layout::kFitBox.left + 20),
                 static_cast<std::int16_t>(layout::kFitLinesTop + 3 * layout::kFitLineHeight)});
  const bool byDefault =
      DefaultFreeParameters(FitValuesOf(Session("").sim().params, 0)).Has(FitParameter::kShare);
  for (const int taps : {1, 2}) {
    Session s("v");
    s.started.Script(std::vector<std::string>(static_cast<std::size_t>(taps), onShare));
    EXPECT_THROW(static_cast<void>(CommandLoop(s.sim())), ScriptEnded);
    EXPECT_EQ(FreeParameters(s.sim()).Has(FitParameter::kShare),
              taps == 1 ? !byDefault : byDefault);
  }
}

TEST(ParseFitParameters, ReadsAListOfNamesOnce) {
  struct Case {
    const char* text;
    const char* parsed;  // nullptr: refused
  };
  const Case cases[] = {
      {"r1,r2,i,l2,e,w,epoch,t", "r1,r2,i,l2,e,w,epoch,t"},
      {" i , r1 ", "r1,i"},
      {"epoch", "epoch"},
      {"", nullptr},
      {"r1,,r2", nullptr},
      {"r1,r1", nullptr},
      {"R1", nullptr},
      {"r3", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<FitParameterSet> set = ParseFitParameters(c.text, error);
    if (c.parsed == nullptr) {
      EXPECT_FALSE(set);
      EXPECT_FALSE(error.empty());
    } else {
      ASSERT_TRUE(set) << error;
      EXPECT_EQ(FitParametersText(*set), c.parsed);
    }
  }
}

TEST(FitValueText, ShowsTheDigitsTheSigmaLeaves) {
  struct Case {
    double value, sigma;
    const char* text;
  };
  const Case cases[] = {
      {0.067123, 0.00012, "0.06712"},        {89.7712, 0.16, "89.77"},   {231.4, 117.0, "231"},
      {1969.5077571, 6.3e-5, "1969.507757"}, {0.5, std::nan(""), "0.5"}, {12345.6, 2500, "12346"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitValueText(c.value, c.sigma), c.text) << c.value;
}

}  // namespace
}  // namespace ebsim::panel_test
