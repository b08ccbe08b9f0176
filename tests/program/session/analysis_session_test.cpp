// The period search and the times of minimum of a shipped table in a whole
// session: the log's lines, the ephemeris against the published one, the
// analysis screen's golden frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program/session/session_checks.h"
#include "services/png_file.h"
#include "support/file_bytes.h"
#include "support/fixture_data.h"
#include "support/golden.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

// CM Dra's published period and epoch (Martin et al. 2024), BTJD.
constexpr double kCmDraPeriod = 1.2683892363;
constexpr double kCmDraEpoch = 1739.9292707;

[[nodiscard]] std::vector<std::vector<std::string>> LinesOf(const std::string& log,
                                                            const std::string& first) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> each;
    for (std::string word; words >> word;) each.push_back(word);
    if (!each.empty() && each[0] == first) lines.push_back(each);
  }
  return lines;
}

TEST(AnalysisSession, CmDrasTableWithoutAPresetGivesItsPeriodMinimaAndEphemeris) {
  const ScratchFolder folder("analysis");
  const std::string log = folder.Path("p.log"), picture = folder.Path("p.png");
  const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--observed", "cm-dra",
                                "--period-search", "--minima", "--log", log, "--screen",
                                "observations", "--screenshot", picture});
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string text = ReadWholeFile(log);
  // The strongest peak lies at half the period, and is marked so.
  const auto periods = LinesOf(text, "period");
  ASSERT_EQ(periods.size(), 6u) << text;
  EXPECT_NEAR(std::strtod(periods[0][2].c_str(), nullptr), kCmDraPeriod / 2, 1e-4 * kCmDraPeriod);
  ASSERT_EQ(periods[5][1], "best");
  EXPECT_EQ(periods[5][3], "double");
  EXPECT_NEAR(std::strtod(periods[5][2].c_str(), nullptr), kCmDraPeriod, 1e-4 * kCmDraPeriod);
  // Primaries and secondaries timed; the line through the primaries agrees
  // with the published ephemeris within three of its sigmas.
  const auto minima = LinesOf(text, "minimum");
  int primaries = 0, secondaries = 0;
  for (const auto& line : minima) ++(line[1] == "primary" ? primaries : secondaries);
  EXPECT_GE(primaries, 4);
  EXPECT_GE(secondaries, 4);
  const auto ephemeris = LinesOf(text, "ephemeris");
  ASSERT_EQ(ephemeris.size(), 1u) << text;
  const double epoch = std::strtod(ephemeris[0][1].c_str(), nullptr);
  const double epochSigma = std::strtod(ephemeris[0][2].c_str(), nullptr);
  const double period = std::strtod(ephemeris[0][3].c_str(), nullptr);
  const double periodSigma = std::strtod(ephemeris[0][4].c_str(), nullptr);
  EXPECT_NEAR(period, kCmDraPeriod, 3 * periodSigma);
  const double cycles = std::round((epoch - kCmDraEpoch) / kCmDraPeriod);
  EXPECT_NEAR(epoch, kCmDraEpoch + cycles * kCmDraPeriod, 3 * epochSigma + 1e-4);
  const auto frame = ReadPng(picture);
  ASSERT_TRUE(frame);
  ExpectMatchesGolden(*frame, "session/analysis_cm_dra");
}

}  // namespace
}  // namespace ebsim::session

namespace ebsim::session {
namespace {

// Each sparse table: 80 points of the shipped one. The search finds CM
// Dra's half period and RR Lyn's period roughly; the others it cannot, as
// too few points fall in an eclipse (the classroom guide says so).
TEST(AnalysisSession, TheSparseTablesGiveWhatTheClassroomGuideSays) {
  const ScratchFolder folder("analysis-sparse");
  const std::string log = folder.Path("s.log");
  struct Case {
    const char* table;
    double period;  // 0: not found
  };
  const Case cases[] = {{"cm-dra-sparse", 1.2683892 / 2}, {"rr-lyn-sparse", 9.9465911}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const Session s = RunProgram({"--headless", "-C", ShippedDataFolder(), "--observed", c.table,
                                  "--period-search", "--log", log});
    ASSERT_EQ(s.status, 0) << s.err;
    const auto periods = LinesOf(ReadWholeFile(log), "period");
    ASSERT_FALSE(periods.empty());
    EXPECT_NEAR(std::strtod(periods[0][2].c_str(), nullptr), c.period, 0.011 * c.period);
  }
}

}  // namespace
}  // namespace ebsim::session
