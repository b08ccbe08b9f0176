#pragma once

#include <string>
#include <string_view>

#include "core/simulation/step_observer.h"

namespace ebsim {

// The first line of the table of runs.
inline constexpr std::string_view kRunTableHeader = "run,colour,step,t,nu,separation,light,x,y";

// A stored value as the table writes it: the shortest decimal text that reads
// back as the same float ("0.1", "-2.5e-07"); "nan", "inf" and "-inf" for the
// values that are no number or infinite.
[[nodiscard]] std::string TableNumber(float value);

// One line of the table, with its line end: run, colour, step (from 1 within
// the run), then t, nu,
// separation, light, x, y by TableNumber.
[[nodiscard]] std::string RunTableRow(long long run, int colour, long long step,
                                      const StepValues& values);

// Where the table's text goes: a file, or a text in memory (the page).
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual void Write(std::string_view text) = 0;
  // A run has ended: what was written must now be kept.
  virtual void Flush() = 0;
};

// The table of every run of a session, made from what the sweep draws. Runs
// are counted from 1 over the whole session (help restarts included) when
// one table lives as long as the session. Start writes the header.
class RunTable final : public StepObserver {
 public:
  explicit RunTable(TableSink& sink) : sink_(sink) {}

  // The header line, flushed.
  void Start();
  void RunStarted(int colour) override;
  void StepDrawn(long long step, const StepValues& values) override;
  void RunEnded() override;

  [[nodiscard]] long long runs() const { return run_; }

 private:
  TableSink& sink_;
  long long run_ = 0;
  int colour_ = 0;
};

// A sink that keeps the table as a text, for a page to offer as a download.
class TextTableSink final : public TableSink {
 public:
  void Write(std::string_view text) override { text_ += text; }
  void Flush() override {}
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace ebsim
