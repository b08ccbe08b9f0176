// The table of runs over arbitrary values. A case is a series of steps, each
// 25 bytes: a byte whose low bits start a new run in that colour (top bit
// set) or continue the run, then the six stored values as raw floats, so that
// every bit pattern comes up: NaNs of every sign and payload, infinities,
// subnormals, both zeros.
//
// The table must be its header and then one line per step, each of exactly
// nine fields: the run (from 1), the colour, the step (from 1 within the
// run), and the six values in the order of the header, each written so that
// strtof reads back the same value bit for bit, in no more characters than
// any text printf gives that does, or as "nan", "inf" or "-inf".

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/simulation/run_table.h"
#include "core/simulation/step_observer.h"
#include "fuzz_support.h"

namespace {

using ebsim::fuzz::Fail;

constexpr std::size_t kStepBytes = 1 + 6 * sizeof(float);

[[nodiscard]] std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The comma-separated fields of a line, as views into it, into a vector the
// caller keeps from line to line.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return;
    line.remove_prefix(comma + 1);
  }
}

[[nodiscard]] bool ReadsBackAs(const char* text, float value) {
  char* end = nullptr;
  const float read = std::strtof(text, &end);
  return *end == '\0' && Bits(read) == Bits(value);
}

void CheckNumber(std::string_view field, float value) {
  const std::string text(field);
  if (std::isnan(value)) {
    if (text != "nan") Fail("a NaN written as '", text, "'");
    return;
  }
  if (std::isinf(value)) {
    if (text != (value < 0 ? "-inf" : "inf")) Fail("an infinity written as '", text, "'");
    return;
  }
  if (text.empty() || text.find_first_not_of("0123456789.e+-") != std::string::npos)
    Fail("a number written as '", text, "', not a plain decimal text");
  if (!ReadsBackAs(text.c_str(), value))
    Fail("'", text, "' does not read back as the value of bits ", Bits(value));
  // No text printf gives reads back in fewer characters ("%g" switches to
  // the exponent form by the precision, so every precision is tried).
  for (int digits = 1; digits <= 9; ++digits) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, static_cast<double>(value));
    if (std::strlen(shorter) < text.size() && ReadsBackAs(shorter, value))
      Fail("'", text, "' is longer than it needs: '", shorter, "'");
  }
}

struct Step {
  long long run = 0;
  int colour = 0;
  long long step = 0;
  ebsim::StepValues values{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ebsim::TextTableSink sink;
  ebsim::RunTable table(sink);
  table.Start();
  std::vector<Step> steps;
  steps.reserve(size / kStepBytes);
  Step current;
  bool running = false;
  for (std::size_t at = 0; at + kStepBytes <= size; at += kStepBytes) {
    const std::uint8_t control = data[at];
    if (!running || (control & 0x80) != 0) {
      if (running) table.RunEnded();
      current.run += 1;
      current.colour = 1 + (control & 7);
      current.step = 0;
      table.RunStarted(current.colour);
      running = true;
    }
    float values[6];
    std::memcpy(values, data + at + 1, sizeof values);
    current.values = {values[1], values[0], values[2], values[3], values[4], values[5]};
    table.StepDrawn(current.step, current.values);
    steps.push_back(current);
    current.step += 1;
  }
  if (running) table.RunEnded();
  if (table.runs() != current.run) Fail("the table counts ", table.runs(), " runs");

  const std::string_view text = sink.text();
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  std::size_t line = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) Fail("the table ends inside a line");
    SplitFields(text.substr(at, end - at), fields);
    at = end + 1;
    if (fields.size() != 9) Fail("line ", line, " has ", fields.size(), " fields");
    if (line == 0) {
      if (text.substr(0, end) != ebsim::kRunTableHeader) Fail("the header is not the header");
    } else {
      if (line > steps.size()) Fail("more lines than steps");
      const Step& step = steps[line - 1];
      if (fields[0] != std::to_string(step.run) || fields[1] != std::to_string(step.colour) ||
          fields[2] != std::to_string(step.step + 1))
        Fail("line ", line, " is numbered ", fields[0], ",", fields[1], ",", fields[2]);
      const float values[6] = {step.values.tau,   step.values.nu, step.values.separation,
                               step.values.light, step.values.x,  step.values.y};
      for (std::size_t k = 0; k < 6; ++k) CheckNumber(fields[3 + k], values[k]);
    }
    ++line;
  }
  if (line != steps.size() + 1) Fail("the table has ", line, " lines for ", steps.size(), " steps");
  return 0;
}
