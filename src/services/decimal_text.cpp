#include "services/decimal_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/numbers/float_text.h"

// Floating-point std::from_chars and std::to_chars where the C++ library has
// them (libstdc++ on every native build); the page's library lacks them, so
// there strtod, which in the page's only locale ("C") reads the same texts,
// and the shortest of printf's precisions that reads back.
#if defined(__cpp_lib_to_chars)
#define EBSIM_FLOAT_CHARCONV 1
#else
#define EBSIM_FLOAT_CHARCONV 0
#endif

namespace ebsim {
namespace {

[[nodiscard]] bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the digits at the start of `text`.
[[nodiscard]] std::size_t DigitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - at;
}

// Whether the text (its sign taken off) is digits, a point, digits and an
// exponent by the grammar of ParseDecimal; with `decimalComma` the point may
// be a comma.
[[nodiscard]] bool IsDecimal(std::string_view text, bool decimalComma) {
  std::size_t at = 0;
  const std::size_t whole = DigitsAt(text, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && (text[at] == '.' || (decimalComma && text[at] == ','))) {
    ++at;
    fraction = DigitsAt(text, at);
    at += fraction;
  }
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = DigitsAt(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

#if !EBSIM_FLOAT_CHARCONV
[[nodiscard]] std::string ShortestPrintf(double value, int mostDigits) {
  char text[320];  // room for any double in %g
  for (int digits = 1; digits < mostDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  std::snprintf(text, sizeof text, "%.*g", mostDigits, value);
  return text;
}
#endif

}  // namespace

std::optional<double> ParseDecimal(std::string_view text, DecimalMark mark) {
  const bool decimalComma = mark == DecimalMark::kPointOrComma;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!IsDecimal(text, decimalComma)) return std::nullopt;
  // The point put right, where it is a comma, in a copy; strtod needs one
  // anyway for its NUL at the end.
  std::string copy;
  if (decimalComma || !EBSIM_FLOAT_CHARCONV) {
    copy.assign(text);
    const std::size_t comma = copy.find(',');
    if (comma != std::string::npos) copy[comma] = '.';
    text = copy;
  }
  double value = 0;
#if EBSIM_FLOAT_CHARCONV
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
#else
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // As std::from_chars: a value too small to be told from 0 is out of range.
  if (errno == ERANGE && value == 0) return std::nullopt;
#endif
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::string ShortestDecimal(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
#if EBSIM_FLOAT_CHARCONV
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
#else
  return ShortestPrintf(value, 17);
#endif
}

std::string ShortestDecimal(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
#if EBSIM_FLOAT_CHARCONV
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
#else
  std::string text = ShortestFloatText(value);
#endif
  // A reader that takes it as a double and rounds that to float rounds twice;
  // where the shortest float text lies so near the middle between two floats
  // that this lands on the other one, the double's own text is given.
  const std::optional<double> back = ParseDecimal(text);
  if (back && static_cast<float>(*back) == value) return text;
  return ShortestDecimal(static_cast<double>(value));
}

}  // namespace ebsim
