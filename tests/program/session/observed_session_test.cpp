// Measured light curves under the runs: a curve made from a run's own table
// folds back onto that run, the shipped tables fit their presets, the points
// are drawn and nothing else changes, and files that cannot be used end the
// session with their status before anything is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/presets.h"
#include "core/panel/run_views.h"
#include "core/panel/screen_regions.h"
#include "program/session/session_checks.h"
#include "services/png_file.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

[[nodiscard]] bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The fields of the log's "fit RUN RMS POINTS" lines, in order.
struct FitLine {
  long long run = 0;
  double rms = 0;
  long long points = 0;
};

[[nodiscard]] std::vector<FitLine> FitLines(const std::string& log) {
  std::vector<FitLine> fits;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("fit ", 0) != 0) continue;
    FitLine fit;
    char rms[64] = {};
    if (std::sscanf(line.c_str(), "fit %lld %63s %lld", &fit.run, rms, &fit.points) == 3) {
      fit.rms = std::strtod(rms, nullptr);
      fits.push_back(fit);
    }
  }
  return fits;
}

[[nodiscard]] std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream cells(line);
  std::string cell;
  while (std::getline(cells, cell, ',')) fields.push_back(cell);
  return fields;
}

// An eccentric, tilted orbit with w = 90 degrees, so that star 2 stands in
// front of star 1 at periastron and a time of primary minimum is a time of
// periastron: tau = T - T0 for the first cycle.
constexpr const char* kOrbitKeys = "R.2\\rr.1\\rL.7\\rl.3\\rt3\\re.1\\rw90\\ri87\\rq100\\r";
constexpr double kEpoch = 1500.25;

TEST(ObservedSession, ACurveMadeFromARunsOwnTableFoldsBackOntoThatRun) {
  const ScratchFolder folder("observed-round-trip");
  const std::string table = folder.Path("runs.csv");
  const Session run = RunProgram({"--headless", "-C", ShippedDataFolder(), "--keys",
                                  std::string(kOrbitKeys) + "3", "--export", table});
  ASSERT_EQ(run.status, 0) << run.err;
  // Every step becomes an observation at T0 + tau, a few periods on for some,
  // with the flux of its light over l1 + l2 = 1.
  std::istringstream rows(ReadWholeFile(table));
  std::string line;
  std::getline(rows, line);  // the header
  std::string curve = "# a light curve made from a run\ntime,flux\n";
  long long steps = 0;
  while (std::getline(rows, line)) {
    const std::vector<std::string> f = Fields(line);
    ASSERT_EQ(f.size(), 9u) << line;
    const double tau = std::strtod(f[3].c_str(), nullptr);
    char time[64];
    std::snprintf(time, sizeof time, "%.17g", kEpoch + tau + 3.0 * static_cast<double>(steps % 4));
    curve += std::string(time) + "," + f[6] + "\n";
    ++steps;
  }
  ASSERT_GT(steps, 600);
  const std::string observed = folder.Write("observed.csv", curve);
  const std::string log = folder.Path("fit.log");
  const Session fold =
      RunProgram({"--headless", "-C", ShippedDataFolder(), "--keys", std::string(kOrbitKeys) + "3",
                  "--observed", observed, "--epoch", "1500.25", "--log", log});
  ASSERT_EQ(fold.status, 0) << fold.err;
  const std::vector<FitLine> fits = FitLines(ReadWholeFile(log));
  ASSERT_EQ(fits.size(), 1u) << ReadWholeFile(log);
  EXPECT_EQ(fits[0].run, 1);
  EXPECT_EQ(fits[0].points, steps);
  EXPECT_LT(fits[0].rms, 1e-6);
}

TEST(ObservedSession, PointsLieUnderTheRunInTheLightCurveOnlyAndEveryRunIsMeasured) {
  const ScratchFolder folder("observed-frame");
  const std::string with = folder.Path("with.png"), without = folder.Path("without.png");
  const std::string log = folder.Path("fit.log");
  const Session a = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra",
                                "--observed", "--keys", "3c5", "--screenshot", with, "--log", log});
  ASSERT_EQ(a.status, 0) << a.err;
  const Session b = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra",
                                "--keys", "3c5", "--screenshot", without});
  ASSERT_EQ(b.status, 0) << b.err;
  const auto withFrame = ReadPng(with), withoutFrame = ReadPng(without);
  ASSERT_TRUE(withFrame && withoutFrame);
  // The points are in the light-curve plot, in a colour no run has, under
  // the runs' curves: every pixel they change there is theirs, but for the
  // box where the last run writes its fit, in its colour.
  int pointPixels = 0, otherChanges = 0, fitPixels = 0;
  const Rect fit = kRunsFitBox;
  for (int y = kLightCurvePlot.top; y <= kLightCurvePlot.bottom; ++y) {
    for (int x = kLightCurvePlot.left; x <= kLightCurvePlot.right; ++x) {
      const auto at = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
      if (x >= fit.left && x <= fit.right && y >= fit.top && y <= fit.bottom) {
        fitPixels += (*withFrame)[at] == PixelOf(PaletteIndex::kLightCyan);  // the colour of key 5
        continue;
      }
      if ((*withFrame)[at] == (*withoutFrame)[at]) continue;
      ++((*withFrame)[at] == PixelOf(kObservedColour) ? pointPixels : otherChanges);
    }
  }
  EXPECT_GT(pointPixels, 50) << "points beside the curve (noise, flares)";
  EXPECT_EQ(otherChanges, 0);
  EXPECT_GT(fitPixels, 20) << "the fit of the last run, in its colour";
  // Every other view is the same as without them.
  for (const Rect view : {kSeparationPlot, kSkyView, kEclipseView})
    EXPECT_EQ(Difference(*withFrame, *withoutFrame, view), "");
  const std::vector<FitLine> fits = FitLines(ReadWholeFile(log));
  ASSERT_EQ(fits.size(), 2u) << "one line for each run, the clear in between";
  EXPECT_EQ(fits[1].run, 2);
  EXPECT_EQ(fits[0].rms, fits[1].rms) << "the same values in another colour fit the same";
}

TEST(ObservedSession, EveryShippedPresetFitsItsTableAndPrintsItsFit) {
  const std::vector<Preset> presets = ReadPresets(ShippedDataFolder() + "/" + kPresetsFileName);
  const ScratchFolder folder("observed-presets");
  int withTable = 0;
  for (const Preset& preset : presets) {
    if (preset.observed.empty()) continue;
    ++withTable;
    const std::string log = folder.Path(preset.name + ".log");
    const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", preset.name,
                                  "--observed", "--keys", "3", "--log", log});
    ASSERT_EQ(s.status, 0) << preset.name << ": " << s.err;
    const std::vector<FitLine> fits = FitLines(ReadWholeFile(log));
    ASSERT_EQ(fits.size(), 1u) << preset.name;
    // Printed so that a change of a preset's fit shows in the test's output.
    std::printf("fit of %-7s against its table: %.4g of l1+l2 over %lld points\n",
                preset.name.c_str(), fits[0].rms, fits[0].points);
    // The uniform discs leave out limb darkening, reflection and third light,
    // which leave a residual in eclipse of about a per cent at most.
    EXPECT_LT(fits[0].rms, 0.03) << preset.name;
    EXPECT_GT(fits[0].points, 1000) << preset.name;
  }
  EXPECT_EQ(withTable, 5);
}

TEST(ObservedSession, EveryEclipseOfAShippedPresetGetsAtLeastTwentySteps) {
  const std::vector<Preset> presets = ReadPresets(ShippedDataFolder() + "/" + kPresetsFileName);
  const ScratchFolder folder("preset-steps");
  for (const Preset& preset : presets) {
    const std::string table = folder.Path(preset.name + ".csv");
    const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", preset.name,
                                  "--keys", "3", "--export", table});
    ASSERT_EQ(s.status, 0) << preset.name << ": " << s.err;
    // Runs of consecutive steps whose light is below the full light.
    std::istringstream rows(ReadWholeFile(table));
    std::string line;
    std::getline(rows, line);
    std::vector<int> eclipses;
    bool inEclipse = false;
    double full = 0;
    std::vector<double> lights;
    while (std::getline(rows, line)) {
      const std::vector<std::string> f = Fields(line);
      ASSERT_EQ(f.size(), 9u);
      lights.push_back(std::strtod(f[6].c_str(), nullptr));
      full = std::max(full, lights.back());
    }
    for (const double light : lights) {
      const bool dimmed = light < full * (1 - 1e-6);
      if (dimmed && !inEclipse) eclipses.push_back(0);
      if (dimmed) ++eclipses.back();
      inEclipse = dimmed;
    }
    // A run starting inside an eclipse splits it across its two ends.
    if (lights.size() > 1 && eclipses.size() > 1 && lights.front() < full * (1 - 1e-6) &&
        lights.back() < full * (1 - 1e-6)) {
      eclipses.front() += eclipses.back();
      eclipses.pop_back();
    }
    for (std::size_t k = 0; k < eclipses.size(); ++k)
      EXPECT_GE(eclipses[k], 20) << preset.name << ": eclipse " << k + 1;
  }
}

TEST(ObservedSession, FilesThatCannotBeUsedEndTheSessionBeforeAnythingIsWritten) {
  const ScratchFolder folder("observed-bad");
  struct Case {
    const char* what;
    std::string file;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"a missing file", folder.Path("missing.csv"), 53, "missing.csv"},
      {"a missing folder", folder.Path("nowhere/x.csv"), 76, "x.csv"},
      {"a folder", folder.path().string(), 65, "observed-bad"},
      {"no time column", folder.Write("notime.csv", "a,flux\n1,2\n"), 65, "notime.csv"},
      {"no usable row", folder.Write("norow.csv", "time,flux\n1,nan\n2,x\n"), 65, "norow.csv"},
      {"binary junk", folder.Write("junk.fits", std::string("\x7f\x45\x4c\x46\x00\x01", 6)), 65,
       "junk.fits"},
      {"an unknown shipped table", "vega", 53, "vega"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string runs = folder.Path("runs.csv"), picture = folder.Path("picture.png");
    const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--observed", c.file,
                                  "--keys", "3", "--export", runs, "--screenshot", picture});
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_TRUE(Contains(s.err, "ebsim: error " + std::to_string(c.status) + ": ")) << s.err;
    EXPECT_TRUE(Contains(s.err, c.message)) << s.err;
    EXPECT_FALSE(std::filesystem::exists(runs)) << "no table was begun";
    EXPECT_FALSE(std::filesystem::exists(picture)) << "no picture was written";
  }
}

TEST(ObservedSession, OptionsOfTheObservationsAreCheckedAsUsage) {
  const char* const bad[][4] = {
      {"--band", "V", "--keys", "3"},
      {"--epoch", "1000", "--keys", "3"},
      {"--observed", "--keys", "3", ""},  // no preset to take a table from
      {"--observed", "cm-dra", "--epoch", "soon"},
      {"--columns", "time,flux", "--keys", "3"},  // without --observed
      {"--observed", "cm-dra", "--columns", "time"},
      {"--observed", "cm-dra", "--columns", "time,,flux"},
  };
  for (const auto& args : bad) {
    std::vector<std::string> line = {"--headless", "-C", ShippedDataFolder()};
    for (const char* arg : args)
      if (*arg != '\0') line.push_back(arg);
    const Session s = RunProgram(line);
    EXPECT_EQ(s.status, 2) << args[0] << " " << args[1] << ": " << s.err;
  }
}

TEST(ObservedSession, ExportObservedWritesTheTableTheReaderReadsBack) {
  const ScratchFolder folder("export-observed");
  const std::string out = folder.Path("cm.csv");
  const Session s =
      RunProgram({"-C", ShippedDataFolder(), "--observed", "cm-dra", "--export-observed", out});
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string text = ReadWholeFile(out);
  EXPECT_TRUE(Contains(text, "time,flux\n")) << text.substr(0, 200);
  // Read back, the table folds onto the same run as the shipped one.
  const std::string a = folder.Path("a.log"), b = folder.Path("b.log");
  ASSERT_EQ(RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra", "--observed",
                        "cm-dra", "--keys", "3", "--log", a})
                .status,
            0);
  ASSERT_EQ(RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra", "--observed",
                        out, "--keys", "3", "--log", b})
                .status,
            0);
  EXPECT_EQ(ReadWholeFile(a), ReadWholeFile(b));
}

// --columns reaches the reader both ways a file of observations is read: the
// table written is that of the columns named, in the scale the time column
// names; a column the file lacks ends the session naming the file and its
// columns.
TEST(ObservedSession, ColumnsChooseWhatIsReadAndExported) {
  const ScratchFolder folder("observed-columns");
  const std::string school = TestDataPath("observations/school-photometry.xls");
  const std::string out = folder.Path("c3.csv");
  const Session s =
      RunProgram({"--observed", school, "--columns", "jd_utc,26,27", "--export-observed", out});
  ASSERT_EQ(s.status, 0) << s.err;
  // rel_flux_C3 is 1.25 throughout, its error 0.006: 1 and 0.0048 over the median.
  EXPECT_EQ(ReadWholeFile(out),
            "# object: school-photometry\n# source: " + school +
                "\n# timescale: JD_UTC\ntime,flux,flux_err\n"
                "2459512.30125,1,0.0048\n2459512.30472,1,0.0048\n2459512.30819,1,0.0048\n"
                "2459512.31166,1,0.0048\n2459512.31513,1,0.0048\n2459512.3186,1,0.0048\n"
                "2459512.32207,1,0.0048\n");

  const std::string runs = folder.Path("runs.csv");
  const Session missing =
      RunProgram({"--headless", "-C", ShippedDataFolder(), "--observed", school, "--columns",
                  "BJD_TDB,rel_flux_T9", "--keys", "3", "--export", runs});
  EXPECT_EQ(missing.status, 65) << missing.err;
  EXPECT_TRUE(Contains(missing.err,
                       "school-photometry.xls': it has no column 'rel_flux_T9' (its "
                       "columns: '', Label, slice, J.D.-2400000, JD_UTC"))
      << missing.err;
  EXPECT_TRUE(Contains(missing.err, "... (31 in all)")) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(runs)) << "no table was begun";
}

}  // namespace
}  // namespace ebsim::session
