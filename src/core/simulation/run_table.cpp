#include "core/simulation/run_table.h"

#include "core/numbers/float_text.h"

namespace ebsim {

std::string TableNumber(float value) { return ShortestFloatText(value); }

std::string RunTableRow(long long run, int colour, long long step, const StepValues& values) {
  std::string row = std::to_string(run) + "," + std::to_string(colour) + "," + std::to_string(step);
  for (const float value :
       {values.tau, values.nu, values.separation, values.light, values.x, values.y})
    row += "," + TableNumber(value);
  return row + "\n";
}

void RunTable::Start() {
  sink_.Write(std::string(kRunTableHeader) + "\n");
  sink_.Flush();
}

void RunTable::RunStarted(int colour) {
  ++run_;
  colour_ = colour;
}

void RunTable::StepDrawn(long long step, const StepValues& values) {
  sink_.Write(RunTableRow(run_, colour_, step + 1, values));  // steps counted from 1
}

void RunTable::RunEnded() { sink_.Flush(); }

void KeptRunTable::RunStarted(int colour) {
  runs_.push_back({static_cast<long long>(runs_.size()) + 1, colour, stepCount_});
}

void KeptRunTable::StepDrawn(long long step, const StepValues& values) {
  if (stepCount_ % kBlockSteps == 0) blocks_.push_back(std::make_unique<Step[]>(kBlockSteps));
  blocks_.back()[stepCount_ % kBlockSteps] = {values, step};
  ++stepCount_;
}

void KeptRunTable::RunEnded() { endedSteps_ = stepCount_; }

void KeptRunTable::WriteTo(TableSink& sink) const {
  sink.Write(std::string(kRunTableHeader) + "\n");
  std::size_t run = 0;
  for (std::size_t at = 0; at < endedSteps_; ++at) {
    while (run + 1 < runs_.size() && runs_[run + 1].firstStep <= at) ++run;
    const Step& step = blocks_[at / kBlockSteps][at % kBlockSteps];
    sink.Write(RunTableRow(runs_[run].run, runs_[run].colour, step.step + 1, step.values));
  }
  sink.Flush();
}

}  // namespace ebsim
