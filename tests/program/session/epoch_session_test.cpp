// The epoch the observations are folded on: found from the data where none
// is given, as good as the published one for every shipped light curve, a
// primary minimum of its own data for every shipped table, carried to the
// middle of the data so that a wrong period smears the eclipses evenly, and
// never taken from another time scale without a word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/observations.h"
#include "core/simulation/eclipse_timing.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/system_params.h"
#include "program/session/session_checks.h"
#include "services/observed_file.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

[[nodiscard]] bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The RMS of the first "fit RUN RMS POINTS" line of a log, NaN without one.
[[nodiscard]] double FirstFit(const std::string& log) {
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    long long run = 0, points = 0;
    char rms[64] = {};
    if (std::sscanf(line.c_str(), "fit %lld %63s %lld", &run, rms, &points) == 3)
      return std::strtod(rms, nullptr);
  }
  return std::nan("");
}

// The fit of one run of the program with `args` and the keys "3".
[[nodiscard]] double FitOf(const ScratchFolder& folder, std::vector<std::string> args,
                           const std::string& keys = "3") {
  const std::string log = folder.Path("fit.log");
  std::vector<std::string> line = {"--headless", "-C", ShippedDataFolder(), "--keys", keys,
                                   "--log",      log};
  line.insert(line.end(), args.begin(), args.end());
  const Session s = RunProgram(line);
  EXPECT_EQ(s.status, 0) << s.err;
  return FirstFit(ReadWholeFile(log));
}

[[nodiscard]] std::string TablePath(const std::string& name) {
  return ShippedDataFolder() + "/observations/" + name + ".csv";
}

// The shipped table's text without its "# epoch:" line.
[[nodiscard]] std::string WithoutEpoch(const std::string& name) {
  std::istringstream lines(ReadWholeFile(TablePath(name)));
  std::string text, line;
  while (std::getline(lines, line))
    if (line.rfind("# epoch:", 0) != 0) text += line + "\n";
  return text;
}

// The five stars with a shipped table, their TESS files and published T0.
struct Star {
  const char* preset;
  std::vector<const char*> fits;
  double published_epoch;
};
const Star kStars[] = {
    {"cm-dra", {"tess2020106103520-s0024-0000000199574208-0180-s_lc.fits"}, 1739.9292707},
    {"rr-lyn", {"tess2019357164649-s0020-0000000011491822-0165-s_lc.fits"}, 1851.9277371},
    {"cw-eri", {"tess2018292075959-s0004-0000000098853987-0124-s_lc.fits"}, 1412.7411401},
    {"it-cas", {"tess2019279210107-s0017-0000000026801525-0161-s_lc.fits"}, 1766.6188160},
    {"an-cam",
     {"tess2022138205153-s0052-0000000103098373-0224-s_lc.fits",
      "tess2022164095748-s0053-0000000103098373-0226-s_lc.fits"},
     2726.9540433},
};

// Curves made from a run's own table, the epoch moved by a fraction of the
// period and left out of the file, with and without noise: the epoch found
// is the primary minimum nearest the middle, to a thousandth of the period.
TEST(EpochSession, TheAutomaticEpochOfACurveMadeFromARunIsItsPrimaryMinimum) {
  const ScratchFolder folder("epoch-from-run");
  const std::string table = folder.Path("runs.csv");
  const Session run = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra",
                                  "--keys", "3", "--export", table});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<double> taus, lights;
  std::istringstream rows(ReadWholeFile(table));
  std::string line;
  std::getline(rows, line);  // the header
  while (std::getline(rows, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
    ASSERT_EQ(f.size(), 9u) << line;
    taus.push_back(std::strtod(f[3].c_str(), nullptr));
    lights.push_back(std::strtod(f[6].c_str(), nullptr));  // of l1 + l2 = 1
  }
  ASSERT_GT(taus.size(), 100u);
  // The preset's orbit: where the run puts its primary minimum.
  SystemParams params;
  SetDefaults(params);
  params.t = 1.2683892f;
  params.e = 0.00526f;
  params.w = 108.06f * params.pi / 180;
  const double period = params.t, tau1 = PrimaryMinimumTau(params);
  for (const double shift : {0.13, 0.5, 0.71}) {
    for (const double noise : {0.0, 0.003}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << " P, noise " << noise);
      std::mt19937 random(5);
      std::normal_distribution<double> scatter(0, noise > 0 ? noise : 1);
      const double epoch = 2000 + shift * period;
      std::string curve = "# made from a run\n# period: 1.2683892\ntime,flux\n";
      for (int cycle = 0; cycle < 16; ++cycle) {
        for (std::size_t k = 0; k < taus.size(); ++k) {
          char row[96];
          std::snprintf(row, sizeof row, "%.9f,%.7f\n", epoch + taus[k] - tau1 + cycle * period,
                        lights[k] + (noise > 0 ? scatter(random) : 0));
          curve += row;
        }
      }
      const std::string file = folder.Write("curve.csv", curve);
      const ObservedLight light = LoadObservations(file, "", std::nullopt);
      const double middle = (light.curve.time_days.front() + light.curve.time_days.back()) / 2;
      const double nearest = epoch + std::round((middle - epoch) / period) * period;
      EXPECT_NEAR(light.epoch_days, nearest, 1e-3 * period);
    }
  }
}

// With the epoch found from the data, every shipped table fits its preset
// as well as with its own epoch (to 10 %), and every TESS file no worse
// than with the published T0.
TEST(EpochSession, TheAutomaticEpochFitsAsWellAsThePublishedOne) {
  const ScratchFolder folder("epoch-automatic");
  for (const Star& star : kStars) {
    SCOPED_TRACE(star.preset);
    const std::string bare =
        folder.Write(std::string(star.preset) + ".csv", WithoutEpoch(star.preset));
    const double own = FitOf(folder, {"--preset", star.preset, "--observed"});
    const double found = FitOf(folder, {"--preset", star.preset, "--observed", bare});
    std::printf("%-7s table: fit %.4g with its epoch, %.4g with the one found\n", star.preset, own,
                found);
    EXPECT_NEAR(found / own, 1, 0.1);
    for (const char* fits : star.fits) {
      const std::string path = TestDataPath(std::string("observations/") + fits);
      char epoch[32];
      std::snprintf(epoch, sizeof epoch, "%.7f", star.published_epoch);
      const double published =
          FitOf(folder, {"--preset", star.preset, "--observed", path, "--epoch", epoch});
      const double automatic = FitOf(folder, {"--preset", star.preset, "--observed", path});
      std::printf("%-7s %.24s: fit %.4g with the published T0, %.4g with the one found\n",
                  star.preset, fits, published, automatic);
      EXPECT_LT(automatic, 1.1 * published) << fits;
    }
  }
}

// Each table's epoch, carried by its period, lies on every primary minimum
// timed in its data, and the one found without it lies on the same family.
TEST(EpochSession, EveryShippedTablesEpochIsAPrimaryMinimumOfItsOwnData) {
  for (const Star& star : kStars) {
    SCOPED_TRACE(star.preset);
    const ObservedCurve curve = ReadObservedFile(TablePath(star.preset));
    ASSERT_TRUE(curve.epoch_days && curve.period_days);
    const double period = *curve.period_days, epoch = *curve.epoch_days;
    const std::vector<double> minima = TimedPrimaryMinima(curve, period, epoch);
    ASSERT_FALSE(minima.empty());
    for (const double minimum : minima)
      EXPECT_NEAR(std::remainder(minimum - epoch, period), 0, 1e-3 * period) << minimum;
    const std::optional<double> found = TimedPrimaryMinimum(curve, period, std::nullopt);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(std::remainder(*found - epoch, period), 0, 1e-3 * period);
  }
}

// CM Dra's table, folded on its own epoch and on the one found: the right t
// fits best; a t off by 2e-4 t either way fits alike on both sides and at
// least twice as badly.
TEST(EpochSession, AWrongPeriodSmearsTheEclipsesEvenly) {
  const ScratchFolder folder("epoch-period");
  const std::string bare = folder.Write("cm-dra.csv", WithoutEpoch("cm-dra"));
  const double t = 1.2683892;
  const auto fitAt = [&](const std::string& observed, double factor) {
    char keys[64];
    std::snprintf(keys, sizeof keys, "t%.7f\\r3", t * factor);
    return FitOf(folder, {"--preset", "cm-dra", "--observed", observed}, keys);
  };
  for (const std::string& observed : {std::string("cm-dra"), bare}) {
    SCOPED_TRACE(observed);
    const double best = fitAt(observed, 1);
    for (const double off : {-2e-5, 2e-5}) EXPECT_GT(fitAt(observed, 1 + off), best) << off;
    const double below = fitAt(observed, 1 - 2e-4), above = fitAt(observed, 1 + 2e-4);
    EXPECT_NEAR(below / above, 1, 0.25);
    EXPECT_GT(below, 2 * best);
    EXPECT_GT(above, 2 * best);
  }
}

// A Julian date for a shipped table (BTJD) is converted and told; for a file
// whose scale is not known it is refused: typed, as a usage error; the
// table's own, as a file that cannot be used.
TEST(EpochSession, AnEpochInAnotherTimeScaleIsConvertedWithANoteOrRefused) {
  const ScratchFolder folder("epoch-scale");
  const Session converted =
      RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra", "--observed",
                  "--epoch", "2458969.5077", "--keys", "3", "--log", folder.Path("a.log")});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_TRUE(Contains(converted.err, "ebsim: note: the epoch 2458969.5077 is a Julian date"))
      << converted.err;
  EXPECT_EQ(FirstFit(ReadWholeFile(folder.Path("a.log"))),
            FitOf(folder, {"--preset", "cm-dra", "--observed", "--epoch", "1969.5077"}));
  // The same times without the header that names them.
  std::istringstream lines(ReadWholeFile(TablePath("cm-dra")));
  std::string rows, line;
  while (std::getline(lines, line))
    if (line.rfind('#', 0) != 0) rows += line + "\n";
  const std::string unnamed = folder.Write("unnamed.csv", rows);
  const Session typed =
      RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra", "--observed",
                  unnamed, "--epoch", "2458969.5077", "--keys", "3"});
  EXPECT_EQ(typed.status, 2) << typed.err;
  EXPECT_TRUE(Contains(typed.err, "is a Julian date, but the times of")) << typed.err;
  const std::string own = folder.Write("own.csv", "# epoch: 2458969.5077\n" + rows);
  const Session header = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra",
                                     "--observed", own, "--keys", "3"});
  EXPECT_EQ(header.status, 65) << header.err;
  EXPECT_TRUE(Contains(header.err, "the table's epoch 2458969.5077")) << header.err;
}

}  // namespace
}  // namespace ebsim::session
