// The table of --export against the orbit computed here once more, in double
// precision and by other formulas: Kepler's equation for the time, the
// projected radius for the separation and the lens area of two discs for the
// light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "session/session_checks.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

constexpr double kPi = 3.14159265358979323846;

[[nodiscard]] std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Row {
  int run, colour, step;
  double t, nu, separation, light, x, y;
};

[[nodiscard]] std::vector<Row> ReadTable(const std::string& text, std::string* header) {
  std::istringstream lines(text);
  std::getline(lines, *header);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    EXPECT_EQ(fields.size(), 9u) << line;
    if (fields.size() != 9) continue;
    const auto number = [&](int k) {
      return std::strtod(fields[static_cast<std::size_t>(k)].c_str(), nullptr);
    };
    rows.push_back({std::atoi(fields[0].c_str()), std::atoi(fields[1].c_str()),
                    std::atoi(fields[2].c_str()), number(3), number(4), number(5), number(6),
                    number(7), number(8)});
  }
  return rows;
}

struct Orbit {
  double r1, r2, l1, l2, e, wDeg, iDeg, oDeg, t;
};

// Time since periastron from the eccentric anomaly, 0 to t over one revolution.
[[nodiscard]] double TimeSincePeriastron(const Orbit& o, double nu) {
  const double E =
      2 * std::atan2(std::sqrt(1 - o.e) * std::sin(nu / 2), std::sqrt(1 + o.e) * std::cos(nu / 2));
  const double mean = std::fmod(E - o.e * std::sin(E) + 2 * kPi, 2 * kPi);
  return o.t * mean / (2 * kPi);
}

// The covered part of the disc behind, by the area of the lens two circles share.
[[nodiscard]] double Overlap(double ra, double rb, double d) {
  if (d >= ra + rb) return 0;
  if (d <= std::fabs(ra - rb)) return kPi * std::pow(std::min(ra, rb), 2);
  const double a = std::acos((d * d + ra * ra - rb * rb) / (2 * d * ra));
  const double b = std::acos((d * d + rb * rb - ra * ra) / (2 * d * rb));
  return ra * ra * (a - std::sin(2 * a) / 2) + rb * rb * (b - std::sin(2 * b) / 2);
}

void ExpectRowMatchesTheOrbit(const Orbit& o, const Row& row) {
  const double w = o.wDeg * kPi / 180, i = o.iDeg * kPi / 180, node = o.oDeg * kPi / 180;
  const double radius = (1 - o.e * o.e) / (1 + o.e * std::cos(row.nu));
  const double u = row.nu + w;
  const double x =
      radius * (std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(i));
  const double y =
      radius * (std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(i));
  const double separation = std::hypot(x, y);
  const bool star2InFront = std::sin(i) * std::sin(u) > 0;
  const double covered = Overlap(o.r1, o.r2, separation);
  const double light = star2InFront ? o.l1 * (1 - covered / (kPi * o.r1 * o.r1)) + o.l2
                                    : o.l1 + o.l2 * (1 - covered / (kPi * o.r2 * o.r2));
  const std::string where = "run " + std::to_string(row.run) + " step " + std::to_string(row.step);
  EXPECT_NEAR(row.t, TimeSincePeriastron(o, row.nu), 2e-5 * o.t) << where;
  EXPECT_NEAR(row.separation, separation, 2e-5) << where;
  EXPECT_NEAR(row.x, x, 2e-5) << where;
  EXPECT_NEAR(row.y, y, 2e-5) << where;
  // Light changes fast with the separation at the rim of a disc.
  EXPECT_NEAR(row.light, light, 2e-4 * (o.l1 + o.l2)) << where;
}

[[nodiscard]] std::string Keys(const Orbit& o) {
  std::ostringstream keys;
  keys << "R" << o.r1 << "\\r"
       << "r" << o.r2 << "\\r"
       << "L" << o.l1 << "\\r"
       << "l" << o.l2 << "\\r"
       << "e" << o.e << "\\r"
       << "w" << o.wDeg << "\\r"
       << "i" << o.iDeg << "\\r"
       << "o" << o.oDeg << "\\r"
       << "t" << o.t << "\\r";
  return keys.str();
}

TEST(ExportSession, EveryStepOfEveryRunIsTheOrbitComputedAnotherWay) {
  const Orbit orbits[] = {
      {0.2, 0.1, 1, 1, 0, 0, 90, 0, 25},         // transit and eclipse, flat bottoms
      {0.2, 0.2, 1, 0.5, 0.5, 30, 85, 20, 10},   // eccentric, grazing, turned on the sky
      {0.1, 0.3, 0.7, 1.3, 0.2, 250, 88, 0, 3},  // star 2 the larger
  };
  const char colours[] = {'3', '5', '8'};
  std::string keys;
  for (std::size_t k = 0; k < std::size(orbits); ++k) keys += Keys(orbits[k]) + colours[k];
  const ScratchFolder folder("export");
  const std::string table = folder.Path("runs.csv");
  const Session s =
      RunProgram({"--headless", "-C", FixtureFolder(), "--keys", keys, "--export", table});
  ASSERT_EQ(s.status, 0) << s.err;

  std::string header;
  const std::vector<Row> rows = ReadTable(ReadWholeFile(table), &header);
  EXPECT_EQ(header, "run,colour,step,t,nu,separation,light,x,y");
  ASSERT_EQ(rows.size(), 3u * 315u);
  const int paletteIndex[] = {2, 11, 14};
  int checked = 0;
  for (const Row& row : rows) {
    ASSERT_GE(row.run, 1);
    ASSERT_LE(row.run, 3);
    EXPECT_EQ(row.colour, paletteIndex[row.run - 1]);
    EXPECT_EQ(row.step, (checked % 315) + 1);
    EXPECT_NEAR(row.nu, 0.02 * (row.step - 1), 1e-5);
    ExpectRowMatchesTheOrbit(orbits[row.run - 1], row);
    ++checked;
  }
  // The first orbit has both eclipses: the table shows them.
  double deepest = 2;
  for (const Row& row : rows)
    if (row.run == 1) deepest = std::min(deepest, row.light);
  EXPECT_NEAR(deepest, 1.0, 1e-6) << "star 2 wholly behind star 1";
}

TEST(ExportSession, RunsAreCountedOverHelpRestarts) {
  const ScratchFolder folder("export-restart");
  const std::string table = folder.Path("runs.csv");
  const Session s =
      RunProgram({"--headless", "-C", FixtureFolder(), "--keys", "i90\\r3a  4", "--export", table});
  ASSERT_EQ(s.status, 0) << s.err;
  std::string header;
  const std::vector<Row> rows = ReadTable(ReadWholeFile(table), &header);
  ASSERT_EQ(rows.size(), 2u * 315u);
  EXPECT_EQ(rows.front().run, 1);
  EXPECT_EQ(rows.back().run, 2);
  EXPECT_EQ(rows.back().colour, 3);
  // After the restart every value is at its default again: seen face-on.
  ExpectRowMatchesTheOrbit({0.1, 0.01, 1, 1, 0.001, 0, 0, 0, 25}, rows.back());
  ExpectRowMatchesTheOrbit({0.1, 0.01, 1, 1, 0.001, 0, 90, 0, 25}, rows[100]);
}

TEST(ExportSession, ATableThatCannotBeWrittenIsError76BeforeAnythingRuns) {
  const ScratchFolder folder("export-76");
  for (const std::string& path : {folder.Path("absent/runs.csv"), std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    const Session s = RunProgram({"--headless", "-C", FixtureFolder(), "--keys", "3", "--export",
                                  path, "--log", folder.Path("calls.log")});
    EXPECT_EQ(s.status, 76);
    EXPECT_NE(s.err.find("ebsim: error 76: cannot write the table"), std::string::npos) << s.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("calls.log"))) << "nothing ran";
  }
}

}  // namespace
}  // namespace ebsim::session
