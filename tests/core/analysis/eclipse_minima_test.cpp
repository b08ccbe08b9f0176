#include "core/analysis/eclipse_minima.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/analysis/light_model.h"
#include "services/observed_file.h"
#include "support/portable_random.h"

namespace ebsim {
namespace {

struct Pair {
  const char* name;
  double r1, r2, iDeg, share, e, wDeg;
};

// Equal eclipses on a circular orbit, unequal ones, and an eccentric orbit
// whose secondary falls off half a period.
constexpr Pair kPairs[] = {
    {"equal", 0.1, 0.1, 88, 0.5, 0, 90},
    {"unequal", 0.12, 0.08, 87, 0.3, 0, 90},
    {"eccentric", 0.1, 0.09, 88, 0.4, 0.1, 30},
};

constexpr double kPeriod = 2.3, kEpoch = 1000.37, kNoise = 0.002;

FitValues ValuesOf(const Pair& pair) {
  FitValues v;
  v.r1 = pair.r1;
  v.r2 = pair.r2;
  v.iDeg = pair.iDeg;
  v.share = pair.share;
  v.e = pair.e;
  v.wDeg = pair.wDeg;
  v.epoch = kEpoch;
  v.period = kPeriod;
  v.totalLight = 1;
  return v;
}

// 27 days at a 10-minute cadence from the epoch less 0.8 d, with Gaussian
// noise of kNoise from `seed`.
ObservedCurve Observe(const FitValues& values, unsigned seed) {
  ObservedCurve curve;
  curve.name = "synthetic";
  for (double t = kEpoch - 0.8; t < kEpoch + 26.2; t += 10.0 / 1440) curve.time_days.push_back(t);
  std::vector<double> lights;
  ModelLights(values, curve.time_days, lights);
  PortableRandom random(seed);
  for (const double light : lights)
    curve.flux.push_back(static_cast<float>(light + random.Gauss(0, kNoise)));
  return curve;
}

// Over many noisy copies of each pair, every eclipse is found at the time
// the model puts it (the noiseless curve's own timing), within 3 of its
// sigmas; the sigmas agree with the scatter of the times to a factor 1.5;
// and the line through the primaries finds the period and the epoch within
// 3 of their sigmas.
TEST(TimeEclipseMinima, RecoversEachEclipseAndTheEphemerisWithinTheirSigmas) {
  constexpr int kCopies = 40;
  for (const Pair& pair : kPairs) {
    const FitValues values = ValuesOf(pair);
    ObservedCurve clean = Observe(values, 1);
    std::vector<double> lights;
    ModelLights(values, clean.time_days, lights);
    for (std::size_t k = 0; k < lights.size(); ++k) clean.flux[k] = static_cast<float>(lights[k]);
    const EclipseMinima truth = TimeEclipseMinima(clean, kPeriod, kEpoch);
    ASSERT_GE(truth.minima.size(), 18u) << pair.name;
    std::vector<double> sumSquares(truth.minima.size(), 0), sumSigma2(truth.minima.size(), 0);
    std::vector<int> seen(truth.minima.size(), 0);
    int outliers = 0, timed = 0, periodsOff = 0, epochsOff = 0;
    for (int copy = 0; copy < kCopies; ++copy) {
      const EclipseMinima found =
          TimeEclipseMinima(Observe(values, 100u + static_cast<unsigned>(copy)), kPeriod, kEpoch);
      for (const TimedMinimum& m : found.minima)
        for (std::size_t j = 0; j < truth.minima.size(); ++j) {
          if (truth.minima[j].cycle != m.cycle || truth.minima[j].kind != m.kind) continue;
          const double off = m.time_days - truth.minima[j].time_days;
          sumSquares[j] += off * off;
          sumSigma2[j] += m.sigma_days * m.sigma_days;
          ++seen[j];
          ++timed;
          if (std::fabs(off) > 3 * m.sigma_days) ++outliers;
        }
      ASSERT_TRUE(found.ephemeris) << pair.name;
      if (std::fabs(found.ephemeris->period_days - kPeriod) >
          3 * found.ephemeris->period_sigma_days)
        ++periodsOff;
      // The model's own primary lies at the epoch.
      if (std::fabs(found.ephemeris->epoch_days - kEpoch) > 3 * found.ephemeris->epoch_sigma_days)
        ++epochsOff;
    }
    EXPECT_LE(outliers, timed / 50 + 1) << pair.name;
    EXPECT_LE(periodsOff, 2) << pair.name;
    EXPECT_LE(epochsOff, 2) << pair.name;
    for (std::size_t j = 0; j < truth.minima.size(); ++j) {
      ASSERT_GE(seen[j], kCopies * 9 / 10) << pair.name << " cycle " << truth.minima[j].cycle;
      const double scatter = std::sqrt(sumSquares[j] / seen[j]);
      const double sigma = std::sqrt(sumSigma2[j] / seen[j]);
      // Too cautious is allowed more than too bold: the eccentric pair's
      // narrow eclipses, timed from few points, get sigmas up to some 1.7
      // times their scatter.
      EXPECT_LT(sigma / scatter, 2.0) << pair.name << " cycle " << truth.minima[j].cycle;
      EXPECT_GT(sigma / scatter, 1 / 1.5) << pair.name << " cycle " << truth.minima[j].cycle;
    }
  }
}

}  // namespace
}  // namespace ebsim

namespace ebsim {
namespace {

// Every shipped table timed on its published ephemeris (the table's own
// period and epoch): the line through its primaries agrees with that
// ephemeris within 3 of its sigmas, but where the data say otherwise by the
// amount stated: CW Eri's primaries scatter beyond their sigmas (a reduced
// chi-square of 14) and give a period 4.5e-5 d (3.4 sigma) shorter; RR
// Lyn's published epoch lies 0.0014 d (33 sigma) after its primaries in
// these data. AN Cam shows one primary and one secondary: no line.
TEST(TimeEclipseMinima, ShippedTablesAgreeWithTheirPublishedEphemeris) {
  struct Case {
    const char* table;
    std::size_t primaries;
    double periodOffDays, epochOffDays;  // the largest difference allowed beyond 3 sigma
  };
  constexpr Case kCases[] = {
      {"an-cam", 1, 0, 0}, {"cm-dra", 6, 0, 0},      {"cw-eri", 7, 5e-5, 0},
      {"it-cas", 5, 0, 0}, {"rr-lyn", 2, 0, 0.0015},
  };
  for (const Case& c : kCases) {
    const ObservedCurve curve =
        ReadObservedFile(std::string(EBSIM_SOURCE_DIR) + "/data/observations/" + c.table + ".csv");
    ASSERT_TRUE(curve.period_days && curve.epoch_days) << c.table;
    const EclipseMinima found = TimeEclipseMinima(curve, *curve.period_days, *curve.epoch_days);
    std::size_t primaries = 0;
    for (const TimedMinimum& m : found.minima) primaries += m.kind == MinimumKind::kPrimary;
    EXPECT_GE(primaries, c.primaries) << c.table;
    EXPECT_TRUE(found.secondary_phase) << c.table;
    if (c.primaries < 2) {
      EXPECT_FALSE(found.ephemeris) << c.table;
      continue;
    }
    ASSERT_TRUE(found.ephemeris) << c.table;
    const Ephemeris& e = *found.ephemeris;
    std::printf(
        "%s: P %.8f +- %.8f (published %.8f), T0 %.6f +- %.6f (published %.6f), chi2 %.2f\n",
        c.table, e.period_days, e.period_sigma_days, *curve.period_days, e.epoch_days,
        e.epoch_sigma_days, *curve.epoch_days, e.reduced_chi_square);
    EXPECT_LE(std::fabs(e.period_days - *curve.period_days),
              3 * e.period_sigma_days + c.periodOffDays)
        << c.table;
    EXPECT_LE(std::fabs(e.epoch_days - *curve.epoch_days), 3 * e.epoch_sigma_days + c.epochOffDays)
        << c.table;
  }
}

}  // namespace
}  // namespace ebsim
