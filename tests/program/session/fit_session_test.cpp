// Fits of the observations in whole sessions: the log's line, the values
// run, the shipped stars.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program/session/session_checks.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

// A "fitted" line of the log: its run, each value with its sigma, and the rest.
struct FittedLine {
  long long run = 0;
  std::map<std::string, std::pair<double, double>> values;
  double rms = 0;
  long long points = 0, iterations = 0;
};

// Can be given a whole log, since a line whose first word is not "fitted" is skipped. The next
// word is the run, and each later word is split at its first '='. The names rms, points and
// iterations go to their own fields; any other name is kept as a value, so a test can count which
// values were free.
[[nodiscard]] std::vector<FittedLine> FittedLines(const std::string& log) {
  std::vector<FittedLine> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word != "fitted") continue;
    FittedLine fitted;
    words >> fitted.run;
    while (words >> word) {
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
      if (name == "rms")
        fitted.rms = std::strtod(value.c_str(), nullptr);
      else if (name == "points")
        fitted.points = std::strtoll(value.c_str(), nullptr, 10);
      else if (name == "iterations")
        fitted.iterations = std::strtoll(value.c_str(), nullptr, 10);
      else {
        // The sigma follows "+-", two characters that the second substr steps over:
        // r1=0.067+-0.001 is stored as {0.067, 0.001} under r1.
        const std::size_t pm = value.find("+-");
        fitted.values[name] = {std::strtod(value.substr(0, pm).c_str(), nullptr),
                               std::strtod(value.substr(pm + 2).c_str(), nullptr)};
      }
    }
    lines.push_back(fitted);
  }
  return lines;
}

// The fit lines ("fit RUN RMS POINTS") of the runs, their RMS by run.
[[nodiscard]] std::map<long long, double> RunFits(const std::string& log) {
  // Keyed by run, so if a run has several fit lines, the last one stands.
  std::map<long long, double> fits;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    long long run = 0;
    double rms = 0;
    // A line such as "fit 1 none 0" fails at its RMS and leaves the run out of the map, so
    // counting a run tells whether it had a fit with a number.
    if (words >> word && word == "fit" && words >> run >> rms) fits[run] = rms;
  }
  return fits;
}

TEST(FitSession, CmDraFromValuesOffEndsWithAFittedLineAndARunThatFitsBetter) {
  const ScratchFolder folder("fit-cm-dra");
  const std::string log = folder.Path("fit.log"), picture = folder.Path("fit.png");
  // Key 3 draws run 1 with the preset's values; r.08 and i88 then move two of them off, and f fits
  // from there. The \\r in the C++ text is a backslash and an r, handed over as two characters.
  const Session s =
      RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra", "--observed",
                  "--keys", "3r.08\\ri88\\rf", "--log", log, "--screenshot", picture});
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string text = ReadWholeFile(log);
  const std::vector<FittedLine> fitted = FittedLines(text);
  // One f key gives one line. A failure has to stop the test here, because fitted[0] is read next.
  ASSERT_EQ(fitted.size(), 1u) << text;
  const FittedLine& line = fitted[0];
  // Run 1 was drawn before the fit, so the run that shows the fit's result is the second.
  EXPECT_EQ(line.run, 2);
  EXPECT_EQ(line.points, 2938);
  for (const char* name : {"r1", "r2", "i", "l2", "epoch"}) {
    // Stops the test on a missing name, since the at() calls below throw for one.
    ASSERT_EQ(line.values.count(name), 1u) << name << "\n" << text;
  }
  // The run that draws the fit's values fits as the fit says, and better
  // than the preset's own values in run 1.
  const std::map<long long, double> runs = RunFits(text);
  ASSERT_EQ(runs.count(1), 1u);
  ASSERT_EQ(runs.count(2), 1u) << text;
  // The tolerance is relative: for an rms of 0.004, run 2 may differ by 0.0002.
  EXPECT_NEAR(runs.at(2), line.rms, 0.05 * line.rms);
  EXPECT_LE(runs.at(2), runs.at(1)) << text;
  // The radii and the inclination within reach of the published solution:
  // uniform discs leave limb darkening out, which trades the radii a little.
  EXPECT_NEAR(line.values.at("r1").first, 0.0672, 0.006);
  // The typed start lies outside these bounds, so a fit that moves nothing fails: r2 must end
  // between 0.0575 and 0.0695 and starts at 0.08, i must end between 88.95 and 90.15 and starts at
  // 88.
  EXPECT_NEAR(line.values.at("r2").first, 0.0635, 0.006);
  EXPECT_NEAR(line.values.at("i").first, 89.55, 0.6);
}

TEST(FitSession, TheFitOptionChoosesTheFreeValuesAndIsCheckedAsUsage) {
  const ScratchFolder folder("fit-option");
  const std::string log = folder.Path("fit.log");
  const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--preset", "cm-dra",
                                "--observed", "--fit", "r2,i", "--keys", "r.07\\rf", "--log", log});
  ASSERT_EQ(s.status, 0) << s.err;
  const std::vector<FittedLine> fitted = FittedLines(ReadWholeFile(log));
  ASSERT_EQ(fitted.size(), 1u);
  // Five values are free in the test above, which gives no --fit; two here shows that the list
  // replaces that choice and does not add to it.
  EXPECT_EQ(fitted[0].values.size(), 2u);
  EXPECT_EQ(fitted[0].values.count("r2"), 1u);
  // One name that is not accepted spoils a list, an empty list is no choice, and a list without
  // observations has nothing to fit.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--observed", "cm-dra", "--fit", "r1,q"},
        std::vector<std::string>{"--observed", "cm-dra", "--fit", ""},
        std::vector<std::string>{"--fit", "r1"}}) {
    std::vector<std::string> line = {"--headless", "-C", ShippedDataFolder()};
    line.insert(line.end(), bad.begin(), bad.end());
    const Session refused = RunProgram(line);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("--fit"), std::string::npos) << refused.err;
  }
}

TEST(FitSession, AChallengeLoadsTheStarsObservationsAndPeriodButNotItsValues) {
  const ScratchFolder folder("fit-challenge");
  const std::string log = folder.Path("challenge.log"), picture = folder.Path("challenge.png");
  // The default values fit badly; CM Dra's published ones, typed, meet it.
  const std::string published =
      "R.06717\\rr.06347\\rL.5313\\rl.4687\\re.00526\\rw108.06\\ri89.5514\\r";
  // Key 3 draws run 1 with the default values, the seven typed entries replace them, and 5 draws
  // run 2; hence the two fits expected below.
  const Session met = RunProgram({"--headless", "-C", ShippedDataFolder(), "--challenge", "cm-dra",
                                  "--screen", "observations", "--keys", "3" + published + "5",
                                  "--log", log, "--screenshot", picture});
  ASSERT_EQ(met.status, 0) << met.err;
  const std::map<long long, double> runs = RunFits(ReadWholeFile(log));
  ASSERT_EQ(runs.size(), 2u);
  // With run 2 at 0.0035, for example, run 1 must lie above 0.035.
  EXPECT_GT(runs.at(1), 10 * runs.at(2)) << "the period is given, the values are not";
  EXPECT_LT(runs.at(2), 0.0036);
  // In a challenge without the fit, f fits nothing.
  const Session noFit = RunProgram({"--headless", "-C", ShippedDataFolder(), "--challenge",
                                    "cm-dra", "--no-fit", "--keys", "f", "--log", log});
  ASSERT_EQ(noFit.status, 0) << noFit.err;
  EXPECT_TRUE(FittedLines(ReadWholeFile(log)).empty());
  struct Refused {
    std::vector<std::string> options;
    const char* said;
  };
  // A star without a table, two options that clash with a challenge, and --no-fit without the
  // challenge it belongs to. Each is a usage error whose message must hold the given words.
  const Refused refused[] = {
      {{"--challenge", "algol"}, "no table"},
      {{"--challenge", "cm-dra", "--preset", "cm-dra"}, "--challenge"},
      {{"--challenge", "cm-dra", "--observed", "rr-lyn"}, "--challenge"},
      {{"--no-fit"}, "--no-fit"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> line = {"--headless", "-C", ShippedDataFolder()};
    line.insert(line.end(), r.options.begin(), r.options.end());
    const Session s = RunProgram(line);
    EXPECT_EQ(s.status, 2) << s.err;
    EXPECT_NE(s.err.find(r.said), std::string::npos) << s.err;
  }
}

}  // namespace
}  // namespace ebsim::session
