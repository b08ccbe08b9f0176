// The table of --export when the window is closed in the middle of a run:
// every run that ended is in the file with all its steps, and the run that
// was cut short has whole rows only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program/window/virtual_display.h"
#include "program/window/window_program.h"
#include "support/child_process.h"
#include "support/file_bytes.h"

namespace ebsim::window {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepsPerRun = 315;  // at the starting sampling density

// The rows of each run in the table, after checking that every line is a
// whole row: nine fields, the steps of a run counted from 1 without a gap.
[[nodiscard]] std::vector<int> RowsPerRun(const std::string& text) {
  std::vector<int> rows;
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the table ends inside a row";
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "run,colour,step,t,nu,separation,light,x,y");
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    EXPECT_EQ(fields.size(), 9u) << line;
    if (fields.size() != 9) break;
    const int run = std::atoi(fields[0].c_str()), step = std::atoi(fields[2].c_str());
    if (run == static_cast<int>(rows.size()) + 1) rows.push_back(0);
    EXPECT_EQ(run, static_cast<int>(rows.size())) << line;
    EXPECT_EQ(step, rows.back() + 1) << line;
    ++rows.back();
  }
  return rows;
}

// What the session has written so far: the temporary beside the table
// (".NAME.XXXXXX"), which becomes the table when the session ends.
[[nodiscard]] std::string TableBeingWritten(const std::string& table) {
  const std::filesystem::path path(table);
  const std::string prefix = "." + path.filename().string() + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      return ReadWholeFile(entry.path().string());
  return "";
}

TEST(WindowExport, ClosingTheWindowDuringARunKeepsEveryEndedRunWholeAndNoCutRow) {
  const std::string folder = WriteDataFolder("window-export", "THE HELP TEXT\n");
  const std::string table = OutputPath("window-export.csv");
  VirtualDisplay display(1024, 768);
  ASSERT_TRUE(display.ok());
  const std::string log = OutputPath("window-export.log");
  // Each run takes two seconds; three are asked for at once.
  ChildProcess program(
      {EBSIM_BINARY, "-C", folder, "--scale", "1", "--run-seconds", "2", "--export", table},
      WindowProgramOptions(display, log));
  const unsigned long window = display.WaitForWindow(program.pid(), 60);
  ASSERT_NE(window, 0u) << ReadWholeFile(log);
  display.Focus(window);
  display.Type("123");
  // The first run has ended once its rows are in the file being written; the
  // second is then part way.
  std::filesystem::remove(table);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (RowsPerRun(TableBeingWritten(table)).empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  display.RequestClose(window);
  EXPECT_EQ(program.Wait(20), 0) << ReadWholeFile(log);

  const std::vector<int> rows = RowsPerRun(ReadWholeFile(table));
  ASSERT_EQ(rows.size(), 2u) << "the run cut short keeps the rows it drew; the third never began";
  EXPECT_EQ(rows[0], kStepsPerRun) << "the ended run";
  EXPECT_GT(rows[1], 0);
  EXPECT_LT(rows[1], kStepsPerRun) << "the run cut short";
}

}  // namespace
}  // namespace ebsim::window
