#include "core/analysis/period_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysis/light_model.h"
#include "services/observed_file.h"
#include "support/portable_random.h"

namespace ebsim {
namespace {

[[nodiscard]] double Relative(double found, double truth) {
  return std::fabs(found - truth) / truth;
}

// The model's light every 10 minutes for 27 days, with Gaussian noise of 0.002.
ObservedCurve Observe(const FitValues& values, unsigned seed) {
  ObservedCurve curve;
  curve.name = "synthetic";
  for (double t = 2000; t < 2027; t += 10.0 / 1440) curve.time_days.push_back(t);
  std::vector<double> lights;
  ModelLights(values, curve.time_days, lights);
  PortableRandom random(seed);
  for (const double light : lights)
    curve.flux.push_back(static_cast<float>(light + random.Gauss(0, 0.002)));
  return curve;
}

// Twins, whose eclipses are alike and half a period apart, show their
// period only as the double of the best peak; unequal eclipses, and an
// eccentric orbit's displaced secondary, make the search choose the double
// itself where the best peak is at half the period.
TEST(SearchPeriod, FindsThePeriodOrMarksItAsTheDoubleOfItsBestPeak) {
  struct Case {
    const char* name;
    double r1, r2, share, e, wDeg, period;
    bool chosen;  // the period is the one the search believes, not only P or 2P
  };
  constexpr Case kCases[] = {
      {"twins", 0.1, 0.1, 0.5, 0, 90, 1.7, false},
      {"nearly twins", 0.1, 0.1, 0.42, 0, 90, 2.9, true},
      {"unequal", 0.12, 0.08, 0.25, 0, 90, 0.83, true},
      {"eccentric", 0.09, 0.08, 0.45, 0.15, 20, 3.1, true},
  };
  for (const Case& c : kCases) {
    FitValues v;
    v.r1 = c.r1;
    v.r2 = c.r2;
    v.iDeg = 88.5;
    v.share = c.share;
    v.e = c.e;
    v.wDeg = c.wDeg;
    v.epoch = 2003.1;
    v.period = c.period;
    v.totalLight = 1;
    for (const unsigned seed : {1u, 2u, 3u}) {
      const PeriodSearchResult found = SearchPeriod(Observe(v, seed));
      ASSERT_FALSE(found.candidates.empty()) << c.name;
      const bool either = Relative(found.best_period_days, c.period) < 1e-4 ||
                          Relative(found.doubled_period_days, c.period) < 1e-4;
      EXPECT_TRUE(either) << c.name << ": best " << found.best_period_days;
      if (c.chosen) {
        EXPECT_LT(Relative(found.period_days, c.period), 1e-4)
            << c.name << ": best " << found.best_period_days << ", halves' chi-square "
            << found.halves_chi_square;
      }
    }
  }
}

// The five best peaks are distinct, the plot's periods rise and are at
// most as many as asked, and a callback that says stop is obeyed at its
// first call, about 1 % of the way.
TEST(SearchPeriod, GivesDistinctCandidatesAPlotAndStopsWhenAsked) {
  FitValues v;
  v.r1 = 0.1;
  v.r2 = 0.09;
  v.iDeg = 88;
  v.share = 0.4;
  v.epoch = 2001.3;
  v.period = 2.1;
  v.totalLight = 1;
  const ObservedCurve curve = Observe(v, 5);
  PeriodSearchOptions options;
  options.plot_points = 500;
  std::vector<double> fractions;
  const PeriodSearchResult whole = SearchPeriod(curve, options, [&](double fraction) {
    fractions.push_back(fraction);
    return true;
  });
  EXPECT_FALSE(whole.stopped);
  ASSERT_EQ(whole.candidates.size(), 5u);
  for (std::size_t a = 0; a < 5; ++a)
    for (std::size_t b = a + 1; b < 5; ++b) {
      EXPECT_GE(whole.candidates[a].power, whole.candidates[b].power);
      EXPECT_GT(Relative(whole.candidates[a].period_days, whole.candidates[b].period_days), 1e-3);
    }
  EXPECT_LE(whole.periods_days.size(), 500u);
  EXPECT_GE(whole.periods_days.size(), 450u);
  EXPECT_TRUE(std::is_sorted(whole.periods_days.begin(), whole.periods_days.end()));
  EXPECT_GE(fractions.size(), 99u);
  EXPECT_LE(fractions.size(), 101u);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

  int calls = 0;
  const PeriodSearchResult stopped = SearchPeriod(curve, options, [&](double fraction) {
    ++calls;
    EXPECT_LT(fraction, 0.02);
    return false;
  });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(calls, 1);
}

// Every shipped table: its best peak or the double is the published period
// to 1e-4, and the search believes the right one of the two. AN Cam's
// sector holds one primary and one secondary eclipse of its 21-day orbit,
// which no search can tell the period from. Of the 80 points of its sparse
// table, CM Dra's still give its half period to within the width of its
// peak, the drift of a fiftieth of a period across the span; the others hold
// so few points in eclipse that chance alignments of other points rival
// them: not counted on (the classroom guide says so).
TEST(SearchPeriod, FindsThePublishedPeriodsOfTheShippedTables) {
  struct Case {
    const char* table;
    bool dense, sparse;  // the period found from the whole table, from its sparse one
  };
  constexpr Case kCases[] = {
      {"an-cam", false, false}, {"cm-dra", true, true},  {"cw-eri", true, false},
      {"it-cas", true, false},  {"rr-lyn", true, false},
  };
  for (const Case& c : kCases) {
    const ObservedCurve curve =
        ReadObservedFile(std::string(EBSIM_SOURCE_DIR) + "/data/observations/" + c.table + ".csv");
    ASSERT_TRUE(curve.period_days) << c.table;
    const double published = *curve.period_days;
    const PeriodSearchResult found = SearchPeriod(curve);
    std::printf("%s: best %.7f, double %.7f, believed %.7f (published %.7f, %.1e off)\n", c.table,
                found.best_period_days, found.doubled_period_days, found.period_days, published,
                Relative(found.period_days, published));
    if (c.dense) {
      EXPECT_LT(Relative(found.period_days, published), 1e-4) << c.table;
    } else {
      EXPECT_GT(Relative(found.best_period_days, published), 0.1) << c.table;
      EXPECT_GT(Relative(found.doubled_period_days, published), 0.1) << c.table;
    }
    const PeriodSearchResult few = SearchPeriod(ReadObservedFile(
        std::string(EBSIM_SOURCE_DIR) + "/data/observations/" + c.table + "-sparse.csv"));
    const double span = curve.time_days.back() - curve.time_days.front();
    const double width = 0.02 * published * published / span;
    const bool sparseFound = std::fabs(few.best_period_days - published) < width ||
                             std::fabs(2 * few.best_period_days - published) < width;
    std::printf("%s, sparse: best %.5f\n", c.table, few.best_period_days);
    if (c.sparse) {
      EXPECT_TRUE(sparseFound) << c.table << ": best " << few.best_period_days;
    }
  }
}

}  // namespace
}  // namespace ebsim
