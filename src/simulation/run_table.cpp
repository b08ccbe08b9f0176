#include "simulation/run_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ebsim {

std::string TableNumber(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[32];
#if defined(__EMSCRIPTEN__)
  // The page's C++ library has no to_chars for floats: the fewest significant
  // digits that read back as the same float, in the %g form.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return buffer;
#else
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#endif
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
