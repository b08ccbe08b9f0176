#include "core/numbers/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ebsim {
namespace {

// The most significant digits a float needs to read back as itself.
constexpr int kMostFloatDigits = 9;

}  // namespace

std::string ShortestFloatText(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The fewest significant digits that read back as the same float, rounded
  // correctly (the closest such text); every C++ library's printf has that,
  // not every one has the shortest std::to_chars of a float.
  char scientific[32];
  for (int digits = 1; digits <= kMostFloatDigits; ++digits) {
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
    if (std::strtof(scientific, nullptr) == value) break;
  }
  // "-d.ddde-XX": the sign, the digits without their point, the exponent.
  const std::string text = scientific;
  const bool negative = text[0] == '-';
  const std::size_t e = text.find('e');
  std::string digits = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  if (digits.size() > 1) digits.erase(1, 1);
  const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
  const long count = static_cast<long>(digits.size());
  // The same value written without an exponent; the shorter of the two forms
  // is the one given, the plain one when they are as long. A value that needs
  // no digits after the point is an integer and written out exactly, as long
  // as the digits and their zeros would be.
  std::string plain;
  if (exponent < 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= count) {
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
    plain = whole;
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  if (negative) plain.insert(0, "-");
  return plain.size() <= text.size() ? plain : text;
}

}  // namespace ebsim
