#include "platform/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ebsim {
namespace {

// The digits of the shortest round trip and the decimal exponent of the first.
struct Digits {
  std::string digits;  // without sign, point or trailing zeros beyond what is needed
  int exponent = 0;    // the value is 0.d1d2... * 10^(exponent + 1)
};

[[nodiscard]] Digits ShortestDigits(float magnitude) {
  char buffer[32];
  // Nine significant digits always read back as the same float; the first
  // precision that does gives the fewest digits.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(magnitude));
    if (std::strtof(buffer, nullptr) == magnitude) break;
  }
  Digits out;
  const char* at = buffer;
  for (; *at != 'e'; ++at)
    if (*at != '.') out.digits += *at;
  out.exponent = std::atoi(at + 1);
  return out;
}

[[nodiscard]] std::string Positional(const Digits& d) {
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent < 0)
    return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  if (d.exponent + 1 >= count)
    return d.digits + std::string(static_cast<std::size_t>(d.exponent + 1 - count), '0');
  const auto whole = static_cast<std::size_t>(d.exponent + 1);
  return d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

[[nodiscard]] std::string Scientific(const Digits& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text + exponent;
}

}  // namespace

std::string ShortestFloatText(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0";
  const Digits d = ShortestDigits(std::fabs(value));
  const std::string positional = Positional(d), scientific = Scientific(d);
  return sign + (scientific.size() < positional.size() ? scientific : positional);
}

}  // namespace ebsim
