#include "simulation/run_table.h"

#include <charconv>
#include <cmath>

namespace ebsim {

std::string TableNumber(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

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
