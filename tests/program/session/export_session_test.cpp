// The table of --export against the orbit computed here once more, in double
// precision and by other formulas: Kepler's equation for the time, the
// projected radius for the separation and the lens area of two discs for the
// light.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program/session/session_checks.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim::session {
namespace {

constexpr double kPi = 3.14159265358979323846;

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

// What a table cut short holds, after checking that every line in it is a
// whole row: the header first, every line ended, nine fields of numbers, the
// steps of each run counted from 1 without a gap.
struct TableShape {
  std::vector<int> rowsPerRun;          // of the runs 1, 2, ... in the file
  std::vector<std::size_t> runOffsets;  // where each run's first row begins
};

[[nodiscard]] TableShape WholeRows(const std::string& text) {
  TableShape shape;
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the table ends inside a row";
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return shape;
  EXPECT_EQ(line, "run,colour,step,t,nu,separation,light,x,y");
  for (std::size_t offset = line.size() + 1; std::getline(lines, line); offset += line.size() + 1) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    EXPECT_EQ(fields.size(), 9u) << line;
    if (fields.size() != 9) return shape;
    for (const std::string& field : fields) {
      char* end = nullptr;
      std::strtod(field.c_str(), &end);
      EXPECT_TRUE(!field.empty() && *end == '\0') << "field \"" << field << "\" of " << line;
    }
    const int run = std::atoi(fields[0].c_str()), step = std::atoi(fields[2].c_str());
    if (run == static_cast<int>(shape.rowsPerRun.size()) + 1) {
      shape.rowsPerRun.push_back(0);
      shape.runOffsets.push_back(offset);
    }
    EXPECT_EQ(run, static_cast<int>(shape.rowsPerRun.size())) << line;
    EXPECT_EQ(step, shape.rowsPerRun.back() + 1) << line;
    ++shape.rowsPerRun.back();
  }
  return shape;
}

struct LimitCase {
  const char* what;
  std::string keys;
  int cutRun;       // the run during which the limit is reached, from 1
  double cutShare;  // how far into that run's rows
};

TEST(ExportSession, AFileSizeLimitReachedIsError76AndAnEarlierTableStaysAsItWas) {
  const LimitCase cases[] = {
      // Two runs fit, the third does not.
      {"in a short run", "12345", 3, 0.5},
      // A long run (a sample per 1/2000 radian) passes the limit part way.
      {"inside a long run", "q2000\\r3", 1, 0.6},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder("export-limit");
    const std::string whole = folder.Path("whole.csv"), table = folder.Path("runs.csv");
    const std::vector<std::string> start = {"--headless", "-C",   FixtureFolder(),
                                            "--keys",     c.keys, "--export"};
    std::vector<std::string> args = start;
    args.push_back(whole);
    ASSERT_EQ(RunProgram(args).status, 0);
    const TableShape reference = WholeRows(ReadWholeFile(whole));
    ASSERT_FALSE(reference.rowsPerRun.empty());
    const std::size_t runs = reference.runOffsets.size();
    ASSERT_LE(c.cutRun, static_cast<int>(runs));
    const auto cutRun = static_cast<std::size_t>(c.cutRun - 1);
    const std::size_t runEnd =
        cutRun + 1 < runs ? reference.runOffsets[cutRun + 1] : std::filesystem::file_size(whole);
    const auto limit_bytes = static_cast<rlim_t>(
        static_cast<double>(reference.runOffsets[cutRun]) +
        c.cutShare * static_cast<double>(runEnd - reference.runOffsets[cutRun]));

    const std::string earlier = "run,colour,step,t,nu,separation,light,x,y\n1,2,1,0,0,1,1,1,0\n";
    static_cast<void>(folder.Write("runs.csv", earlier));
    args = start;
    args.push_back(table);
    ProcessSetup limit;
    limit.fileSizeLimit = limit_bytes;
    const Session limited = RunProgram(args, 120, limit);
    EXPECT_EQ(limited.status, 76);
    const std::string& err = limited.err;
    EXPECT_NE(err.find("ebsim: error 76: cannot write the table '" + table +
                       "': File too large; the file keeps what it held before"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadWholeFile(table), earlier) << "no table cut short takes its place";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"runs.csv", "whole.csv"})) << "no temporary left";
  }
}

TEST(ExportSession, ATableWhoseFolderIsRemovedIsError76AtTheEndOfTheRun) {
  const ScratchFolder folder("export-removed");
  const std::filesystem::path tableFolder = folder.path() / "tables";
  std::filesystem::create_directories(tableFolder);
  const std::string table = (tableFolder / "runs.csv").string();
  // The help's interpreter removes the table and its folder, then runs the help.
  const std::string remover = folder.Write(
      "remove-then-sh", "#!/bin/sh\nrm -rf '" + tableFolder.string() + "'\nexec /bin/sh \"$@\"\n");
  std::filesystem::permissions(remover, std::filesystem::perms::owner_all);
  ProcessSetup setup;
  setup.environment["COMSPEC"] = remover;
  const Session removed = RunProgram(
      {"--headless", "-C", FixtureFolder(), "--keys", "3ax4", "--export", table}, 120, setup);
  EXPECT_EQ(removed.status, 76);
  const std::string& err = removed.err;
  EXPECT_NE(err.find("ebsim: error 76: cannot write the table '" + table +
                     "': the file was removed while the runs were written"),
            std::string::npos)
      << err;
  EXPECT_FALSE(std::filesystem::exists(tableFolder));
}

}  // namespace
}  // namespace ebsim::session
