#include "core/simulation/eclipse_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "core/simulation/observed_fold.h"

namespace ebsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The area two discs of radii a and b share at centres d apart.
double SharedArea(double a, double b, double d) {
  if (d >= a + b) return 0;
  if (d <= std::fabs(a - b)) return kPi * std::min(a, b) * std::min(a, b);
  const double alpha = std::acos((d * d + a * a - b * b) / (2 * d * a));
  const double beta = std::acos((d * d + b * b - a * a) / (2 * d * b));
  return a * a * (alpha - std::sin(2 * alpha) / 2) + b * b * (beta - std::sin(2 * beta) / 2);
}

// Two uniform discs on a circular orbit of radius 1: star 1 (radius r1, a
// share l1 of the light) is eclipsed at phase 0, star 2 at phase 0.5.
struct Binary {
  double r1 = 0.1, r2 = 0.08, l1 = 0.7, inclination_deg = 89.5;
  double period_days = 1.5, epoch_days = 2000.3;
};

// The binary's normalised light from `start` for `span_days` every
// `cadence_days`, with Gaussian noise of `noise` (seeded: the same curve every run).
ObservedCurve Observe(const Binary& b, double start, double span_days, double cadence_days,
                      double noise) {
  std::mt19937 random(11);
  std::normal_distribution<double> scatter(0, noise > 0 ? noise : 1);
  const double cosi = std::cos(b.inclination_deg * kPi / 180);
  ObservedCurve curve;
  for (double t = start; t < start + span_days; t += cadence_days) {
    const double angle = 2 * kPi * (t - b.epoch_days) / b.period_days;
    const double d = std::hypot(std::sin(angle), cosi * std::cos(angle));
    const double shared = SharedArea(b.r1, b.r2, d);
    // Star 2 in front near phase 0, behind near phase 0.5.
    const double lost = std::cos(angle) > 0 ? b.l1 * shared / (kPi * b.r1 * b.r1)
                                            : (1 - b.l1) * shared / (kPi * b.r2 * b.r2);
    curve.time_days.push_back(t);
    curve.flux.push_back(static_cast<float>(1 - lost + (noise > 0 ? scatter(random) : 0)));
  }
  return curve;
}

// The curve of a binary whose epoch was shifted by a fraction of its period,
// sampled every 2 or 10 minutes, with or without noise: its minimum nearest
// the middle is found again to a thousandth of the period, whether the
// period is known or not (the primary is clearly the deeper), and the
// default epoch carried to the middle is that minimum.
TEST(TimedPrimaryMinimum, FindsAShiftedEpochToAThousandthOfThePeriod) {
  struct Case {
    double shift;  // of the epoch, in periods
    double cadence_minutes;
    double noise;
  };
  const Case cases[] = {{0.1, 2, 0}, {0.37, 10, 0}, {0.8, 2, 0.003}, {0.55, 10, 0.003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.shift << ", every " << c.cadence_minutes
                                    << " min, noise " << c.noise);
    Binary b;
    b.epoch_days += c.shift * b.period_days;
    const ObservedCurve curve = Observe(b, 1990, 25, c.cadence_minutes / 1440, c.noise);
    const double middle = (curve.time_days.front() + curve.time_days.back()) / 2;
    const double nearest =
        b.epoch_days + std::round((middle - b.epoch_days) / b.period_days) * b.period_days;
    for (const std::optional<double> period :
         {std::optional(b.period_days), std::optional<double>()}) {
      const std::optional<double> timed = TimedPrimaryMinimum(curve, period, std::nullopt);
      ASSERT_TRUE(timed.has_value());
      EXPECT_NEAR(*timed, nearest, 1e-3 * b.period_days);
    }
    EXPECT_NEAR(CarriedEpoch(DefaultEpoch(curve, b.period_days), b.period_days, curve), nearest,
                1e-3 * b.period_days);
  }
}

TEST(TimedPrimaryMinimum, TakesTheCoveredMinimumNearestTheMiddle) {
  const Binary b;                                                    // minima at 2000.3 + 1.5 k
  const ObservedCurve whole = Observe(b, 1998.0, 8, 2.0 / 1440, 0);  // middle 2002.0
  EXPECT_NEAR(*TimedPrimaryMinimum(whole, b.period_days, std::nullopt), 2001.8, 1e-4);
  // With the points about 2001.8 gone, its half-eclipse neighbours do not
  // count: the next nearest minimum, 1.3 days off, is taken.
  ObservedCurve gap;
  for (std::size_t k = 0; k < whole.flux.size(); ++k) {
    if (whole.time_days[k] > 2001.75 && whole.time_days[k] < 2001.8) continue;
    gap.time_days.push_back(whole.time_days[k]);
    gap.flux.push_back(whole.flux[k]);
  }
  EXPECT_NEAR(*TimedPrimaryMinimum(gap, b.period_days, std::nullopt), 2003.3, 1e-4);
  // A curve that starts inside its only primary eclipse and ends before the
  // next has none to time.
  const ObservedCurve cut = Observe(b, 2000.3, 1.4, 2.0 / 1440, 0);
  EXPECT_FALSE(TimedPrimaryMinimum(cut, b.period_days, std::nullopt).has_value());
}

// Twins with equal dips: the family is the one nearest the reference epoch's
// phase; with no period, the deepest dip's, whichever it is.
TEST(FindEclipses, TellsThePrimaryFamilyByDepthOrByTheReferencePhase) {
  Binary twins;
  twins.r2 = twins.r1;
  twins.l1 = 0.5;
  const ObservedCurve curve = Observe(twins, 1990, 20, 2.0 / 1440, 0.002);
  for (const double reference : {2000.3, 2000.3 + 0.6 * 1.5, 1000.3 + 0.5 * 1.5}) {
    const std::optional<double> timed = TimedPrimaryMinimum(curve, 1.5, reference);
    ASSERT_TRUE(timed.has_value());
    EXPECT_NEAR(std::remainder(*timed - reference, 1.5), 0, 0.3) << "reference " << reference;
  }
  // Unequal stars: the deeper family is primary, and every eclipse is found.
  const ObservedCurve unequal = Observe(Binary{}, 1990, 20, 2.0 / 1440, 0.002);
  const std::vector<FoundEclipse> eclipses = FindEclipses(unequal, 1.5, std::nullopt);
  ASSERT_EQ(eclipses.size(), 26u);
  for (const FoundEclipse& e : eclipses) {
    const double phase = std::remainder(e.time_days - 2000.3, 1.5) / 1.5;
    EXPECT_EQ(e.primary, std::fabs(phase) < 0.1) << e.time_days;
    EXPECT_NEAR(e.depth, e.primary ? 0.448 : 0.3, 0.01) << e.time_days;
  }
}

TEST(TimedPrimaryMinimum, GivesNoneWithoutAnEclipseAndTheDefaultEpochFallsBack) {
  std::mt19937 random(3);
  std::normal_distribution<float> scatter(0, 0.002f);
  ObservedCurve flat;
  for (int k = 0; k < 500; ++k) {
    flat.time_days.push_back(1000 + k * 0.01);
    flat.flux.push_back(1 + scatter(random));
  }
  EXPECT_FALSE(TimedPrimaryMinimum(flat, 1.5, std::nullopt).has_value());
  EXPECT_TRUE(FindEclipses(flat, std::nullopt, std::nullopt).empty());
  // The default epoch is then the faintest point of the running median.
  flat.flux[250] = flat.flux[251] = flat.flux[252] = 0.99f;
  EXPECT_NEAR(DefaultEpoch(flat, 1.5), 1002.51, 0.011);
  ObservedCurve few = flat;
  few.time_days.resize(19);
  few.flux.resize(19);
  EXPECT_TRUE(FindEclipses(few, 1.5, std::nullopt).empty());
}

TEST(CarriedEpoch, MovesByWholePeriodsToTheMiddleOfTheData) {
  ObservedCurve curve;
  curve.time_days = {1955.8, 1982.2};  // middle 1969.0
  struct Case {
    double epoch;
    std::optional<double> period;
    double expected;
  };
  const Case cases[] = {
      {1739.9, 1.25, 1739.9 + 183 * 1.25},  // 229.1 days on: 183.28 periods
      {2101.0, 2.0, 1969.0},                // from after the data
      {1969.2, 1.0, 1969.2},                // already nearest
      {1739.9, std::nullopt, 1739.9},       // no period: as given
      {1739.9, 0.0, 1739.9},
      {1739.9, -1.0, 1739.9},
      {1e30, 1.0, 1e30},  // further than 1e9 periods
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CarriedEpoch(c.epoch, c.period, curve), c.expected, 1e-9 * std::fabs(c.expected))
        << c.epoch;
}

}  // namespace
}  // namespace ebsim
