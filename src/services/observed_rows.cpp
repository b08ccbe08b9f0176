/*
 * Makes text taken from a file fit for messages and names, and finds the median of a set of
 * values. An error message takes its file name through Quoted, which leaves cutting and escaping
 * to Escaped, while OneLine walks the bytes itself and asks Utf8Length how far to step. The
 * functions share no state.
 */
#include "services/observed_rows.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/text/printable_text.h"

namespace ebsim {

ProgramError BadObservations(std::string_view file, std::string_view what) {
  return {kBadObservations,
          "cannot use the observations " + Quoted(file) + ": " + std::string(what)};
}

std::string Escaped(std::string_view text, std::size_t mostBytes) {
  // The cut comes before the escaping, so the limit counts bytes of the input and the result can
  // be longer.
  return PrintableText(text.substr(0, mostBytes)) + (text.size() > mostBytes ? "..." : "");
}

std::string Quoted(std::string_view text, std::size_t mostBytes) {
  return "'" + Escaped(text, mostBytes) + "'";
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8Length(text, at);
      if (length == 0) {
        line += '?';
        ++at;
      } else {
        line.append(text.substr(at, length));
        at += length;
      }
      continue;
    }
    line += byte < 32 || byte == 127 ? ' ' : text[at];
    ++at;
  }
  // Trimming comes after the replacement, so a line end or tab at either end goes too.
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  return length;
}

double LowerMedian(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  // Four values give index 1, five give 2; with none, size() - 1 would wrap round.
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
  // This reorders the values, hence the parameter by value.
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace ebsim
