#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The table of every run of a session kept as numbers, 32 bytes a step (in
// blocks of a fixed size, so that no growth of one array copies or doubles
// it, and a long run asks for memory a few hundred times at most), and
// written out as text only when it is wanted (the page's download). What it
// writes is what a RunTable over the same runs has flushed by then: the
// header and every row drawn before the last end of a run.
class KeptRunTable final : public StepObserver {
 public:
  void RunStarted(int colour) override;
  void StepDrawn(long long step, const StepValues& values) override;
  void RunEnded() override;

  // Writes the table to `sink`, row by row, and flushes it.
  void WriteTo(TableSink& sink) const;

  [[nodiscard]] long long runs() const { return static_cast<long long>(runs_.size()); }

 private:
  struct Run {
    long long run;
    int colour;
    std::size_t firstStep;  // the number of steps kept before its first
  };
  struct Step {
    StepValues values;
    long long step;  // counted from 0 within the run
  };
  static_assert(sizeof(Step) <= 32, "a kept step takes 32 bytes");
  static constexpr std::size_t kBlockSteps = 1024;
  std::vector<Run> runs_;
  std::vector<std::unique_ptr<Step[]>> blocks_;
  std::size_t stepCount_ = 0;
  std::size_t endedSteps_ = 0;  // the steps drawn before the last end of a run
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
