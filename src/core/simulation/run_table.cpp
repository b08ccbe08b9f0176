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

}  // namespace ebsim
