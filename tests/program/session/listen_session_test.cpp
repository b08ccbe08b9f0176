// The light curve heard with the key h, in whole sessions: what the log
// hears, in order, and the screen it leaves as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program/session/session_checks.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

// What the log says is heard: each "hear ..." line with the tones after it
// (their pitch and duration), and the tones before any such line.
struct HeardLines {
  std::string line;  // "" for the tones before the first "hear" line
  std::vector<double> pitches_hz;
  std::vector<double> ticks;
};

[[nodiscard]] std::vector<HeardLines> Heard(const std::string& log) {
  std::vector<HeardLines> heard(1);
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("hear", 0) == 0) {
      heard.push_back({line, {}, {}});
    } else if (line.rfind("tone ", 0) == 0) {
      std::istringstream words(line.substr(5));
      double hz = 0, ticks = 0;
      words >> hz >> ticks;
      heard.back().pitches_hz.push_back(hz);
      heard.back().ticks.push_back(ticks);
    }
  }
  return heard;
}

[[nodiscard]] std::vector<std::string> HeardHeads(const std::vector<HeardLines>& heard) {
  std::vector<std::string> heads;
  for (std::size_t k = 1; k < heard.size(); ++k) heads.push_back(heard[k].line);
  return heads;
}

// Semitones from `from_hz` to `to_hz`.
[[nodiscard]] double Semitones(double from_hz, double to_hz) {
  return 12 * std::log2(to_hz / from_hz);
}

// Star 1 (r1 .1, l1 .2) wholly behind star 2 (r2 .3, l2 .8) seen edge-on:
// the primary eclipse takes the light from 1 to 0.8, 20 % deep, for a while.
constexpr const char* kTwentyPercentRun = "r.3\\rL.2\\rl.8\\ri90\\r3";

TEST(ListenSession, APrimaryEclipseTwentyPercentDeepFallsFourPointEightSemitonesAndRisesBack) {
  EBSIM_RUN_SESSION(s, std::string(kTwentyPercentRun) + "h");
  const std::vector<HeardLines> heard = Heard(s.log);
  ASSERT_EQ(HeardHeads(heard), std::vector<std::string>{"hear run 1"}) << s.log;
  const std::vector<double>& hz = heard[1].pitches_hz;
  ASSERT_EQ(hz.size(), 144u);
  // One period in 72 ticks of 65536 / 1193182 s: 3.96 s.
  double ticks = 0;
  for (const double t : heard[1].ticks) ticks += t;
  EXPECT_DOUBLE_EQ(ticks, 72);
  // Outside the eclipses the full light, l1 + l2, sounds at 880 Hz.
  EXPECT_FLOAT_EQ(static_cast<float>(hz.front()), 880);
  EXPECT_FLOAT_EQ(static_cast<float>(hz.back()), 880);
  const auto lowest = std::min_element(hz.begin(), hz.end());
  // Two octaves for the whole light: 20 % of it is 4.8 semitones.
  EXPECT_NEAR(Semitones(880, *lowest), -4.8, 1e-4);
  // The bottom is flat (the eclipse is total) for a stretch of tones, and the
  // pitch falls to it and rises back without turning on the way.
  const auto bottom = static_cast<std::size_t>(lowest - hz.begin());
  std::size_t from = bottom, to = bottom;
  while (from > 0 && hz[from - 1] < 880) --from;
  while (to + 1 < hz.size() && hz[to + 1] < 880) ++to;
  for (std::size_t k = from; k < bottom; ++k) EXPECT_LE(hz[k + 1], hz[k]) << "tone " << k;
  for (std::size_t k = bottom; k < to; ++k) EXPECT_GE(hz[k + 1], hz[k]) << "tone " << k;
  EXPECT_GE(std::count(hz.begin(), hz.end(), *lowest), 4);
  EXPECT_GT(to - from, 6u);
  EXPECT_LT(to - from, 20u);
  // The secondary eclipse, star 2 a ninth covered (8.9 % of the light): a
  // shallower dip of its own elsewhere in the period.
  const double secondary = 880 * std::exp2(2 * (-0.8 / 9));
  EXPECT_EQ(std::count_if(hz.begin(), hz.end(),
                          [&](double h) { return std::fabs(h - secondary) < 0.01; }) > 0,
            true);
  for (std::size_t k = 0; k < hz.size(); ++k)
    if (k < from || k > to) {
      EXPECT_GE(hz[k], secondary - 0.01) << "tone " << k;
    }
}

TEST(ListenSession, TheKeysSayWhatIsHeardInOrder) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> heads;
    bool anyTone;
  };
  const Case cases[] = {
      {"no run yet: said, and nothing played", "h", {"hear none"}, false},
      {"no run yet, twice: nothing to stop", "hh", {"hear none", "hear none"}, false},
      {"after a clear the curve is gone", "3ch", {"hear none"}, true},
      {"a second h stops it, a third plays it again",
       "3hhh",
       {"hear run 1", "hear stopped", "hear run 1"},
       true},
      {"the clear's tone ends it: the next h plays",
       "3hch3h",
       {"hear run 1", "hear none", "hear run 2"},
       true},
      {"the last run is heard", "3i90\\r5h", {"hear run 2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EBSIM_RUN_SESSION(s, c.keys);
    const std::vector<HeardLines> heard = Heard(s.log);
    EXPECT_EQ(HeardHeads(heard), c.heads) << s.log;
    std::size_t tones = 0;
    for (const HeardLines& part : heard) tones += part.pitches_hz.size();
    EXPECT_EQ(tones > 0, c.anyTone) << s.log;
    // A run is heard as its 144 tones; a stop or a "none" has no tones of
    // its own (the clear's tone may follow one).
    for (std::size_t k = 1; k < heard.size(); ++k) {
      if (heard[k].line.rfind("hear run", 0) == 0) {
        EXPECT_EQ(std::count(heard[k].ticks.begin(), heard[k].ticks.end(), 0.5), 144)
            << heard[k].line;
      }
    }
  }
}

TEST(ListenSession, TheScreenIsTheSameWithAndWithoutTheKey) {
  const std::string run = kTwentyPercentRun;
  struct Case {
    std::string heard, plain;
  };
  const Case cases[] = {
      {run + "h", run},
      {"h" + run + "hh", run},
      // A value typed while the curve sounds, then the curve stopped.
      {run + "hi80\\rh", run + "i80\\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    EBSIM_RUN_SESSION(heard, c.heard);
    EBSIM_RUN_SESSION(plain, c.plain);
    EXPECT_TRUE(*heard.screen == *plain.screen);
  }
}

TEST(ListenSession, TheObservationsScreenPlaysTheObservationsThenTheModel) {
  const ScratchFolder folder("listen-observed");
  const auto session = [&](const std::string& keys, const std::string& name) {
    const Session s =
        RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra", "--observed",
                    "--screen", "observations", "--keys", keys, "--log", folder.Path(name + ".log"),
                    "--screenshot", folder.Path(name + ".png")});
    EXPECT_EQ(s.status, 0) << s.err;
    return ReadWholeFile(folder.Path(name + ".png"));
  };
  // The observations screen is drawn as without the key.
  EXPECT_EQ(session("hh3h", "heard"), session("3", "plain"));
  const std::string text = ReadWholeFile(folder.Path("heard.log"));
  const std::vector<HeardLines> heard = Heard(text);
  // Before a run the observations alone, folded on the preset's values
  // (and stopped), after it the observations and the run's model.
  ASSERT_EQ(HeardHeads(heard),
            (std::vector<std::string>{"hear observations CM Dra", "hear stopped",
                                      "hear observations CM Dra", "hear model 1"}))
      << text;
  for (const std::size_t k : {std::size_t{1}, std::size_t{3}, std::size_t{4}})
    ASSERT_EQ(heard[k].pitches_hz.size(), 144u) << heard[k].line;
  const std::vector<double>& observed = heard[3].pitches_hz;
  const std::vector<double>& model = heard[4].pitches_hz;
  // Both from phase -0.2: the primary minimum a fifth of the way in, the
  // secondary near phase 0.5, in the observations as in the model that fits
  // them; CM Dra's eclipses are nearly half its light deep.
  const auto lowest = [](const std::vector<double>& hz, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(
        std::min_element(hz.begin() + static_cast<long>(from), hz.begin() + static_cast<long>(to)) -
        hz.begin());
  };
  for (const std::vector<double>* hz : {&observed, &model}) {
    const std::size_t primary = lowest(*hz, 0, 72), secondary = lowest(*hz, 72, 144);
    EXPECT_NEAR(static_cast<double>(primary), 0.2 * 144, 2);
    EXPECT_NEAR(static_cast<double>(secondary), 0.7 * 144, 3);
    EXPECT_LT(Semitones(880, (*hz)[primary]), -7);
    EXPECT_LT(Semitones(880, (*hz)[secondary]), -7);
  }
  // The model follows the observations: tone by tone within two semitones
  // (on an eclipse's steep sides a stretch's mean and the model at its
  // middle differ by more than one).
  for (std::size_t k = 0; k < 144; ++k)
    EXPECT_LT(std::fabs(Semitones(observed[k], model[k])), 2) << "tone " << k;
}

}  // namespace
}  // namespace ebsim::session
