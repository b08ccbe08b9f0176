#include "core/numbers/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ebsim {
namespace {

// ---- NumberToText -------------------------------------------------------

// Sixteen significant digits of a finite, non-zero magnitude and the decimal
// exponent of the first one. The float widened to double is exact, and the
// C library converts it exactly, rounding the 16th digit half to even.
struct Digits {
  std::string digits;  // exactly 16 characters '0'..'9'
  int exponent = 0;    // value = d.ddd... x 10^exponent
};

[[nodiscard]] Digits SixteenDigits(double magnitude) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15e", magnitude);  // "d.ddddddddddddddde+XX"
  const std::string text(buffer);
  const std::size_t e = text.find('e');
  Digits result;
  result.digits = text.substr(0, 1) + text.substr(2, e - 2);
  result.exponent = std::atoi(text.c_str() + e + 1);
  return result;
}

void DropTrailingZeros(std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return;
  std::size_t end = text.find_last_not_of('0');
  if (end == point) --end;  // no digit follows the point: the point goes too
  text.erase(end + 1);
}

[[nodiscard]] std::string PositionalForm(const Digits& d) {
  std::string text;
  if (d.exponent < 0) {
    text = "." + std::string(static_cast<std::size_t>(-1 - d.exponent), '0') + d.digits;
  } else {
    const auto whole = static_cast<std::size_t>(d.exponent) + 1;
    text = d.digits.substr(0, whole) + "." + d.digits.substr(whole);
  }
  DropTrailingZeros(text);
  return text;
}

[[nodiscard]] std::string ScientificForm(const Digits& d) {
  std::string text = d.digits.substr(0, 1) + "." + d.digits.substr(1);
  DropTrailingZeros(text);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%03d", d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text + exponent;
}

[[nodiscard]] std::string MagnitudeText(double magnitude) {
  constexpr double kWholeLimit = 1e16;
  if (magnitude < kWholeLimit && std::floor(magnitude) == magnitude) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    return buffer;
  }
  const Digits d = SixteenDigits(magnitude);
  // A value with a fraction whose first digit stands at 0.1 or higher is
  // written positionally; with at most 8 whole digits it fits in 16 digits.
  const bool positional = magnitude < kWholeLimit && d.exponent >= -1;
  return positional ? PositionalForm(d) : ScientificForm(d);
}

// ---- TextToNumber -------------------------------------------------------

// A read position over a text; Peek gives '\0' past the end, which fits no rule.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  [[nodiscard]] char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void Next() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

[[nodiscard]] bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[nodiscard]] char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of c as a digit of the base, or -1.
[[nodiscard]] int DigitValue(char c, int base) {
  int value = -1;
  if (IsDigit(c)) value = c - '0';
  const char upper = Upper(c);
  if (upper >= 'A' && upper <= 'F') value = upper - 'A' + 10;
  return value < base ? value : -1;
}

// "&H..", "&O..", "&Q..", "&B..", "&<digit>..": a 16-bit pattern read as a
// signed number; no digit or more than 16 bits gives 0.
[[nodiscard]] float BasedNumber(Cursor& cursor) {
  cursor.Next();  // the '&'
  int base = 8;
  switch (Upper(cursor.Peek())) {
    case 'H':
      base = 16;
      cursor.Next();
      break;
    case 'O':
    case 'Q':
      base = 8;
      cursor.Next();
      break;
    case 'B':
      base = 2;
      cursor.Next();
      break;
    default:
      if (!IsDigit(cursor.Peek())) return 0;
  }
  std::uint32_t value = 0;
  bool anyDigit = false;
  bool tooWide = false;
  for (int digit = DigitValue(cursor.Peek(), base); digit >= 0;
       digit = DigitValue(cursor.Peek(), base)) {
    anyDigit = true;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFFu) {
      tooWide = true;
      value = 0xFFFFu + 1;  // keeps the accumulator from wrapping on long inputs
    }
    cursor.Next();
  }
  if (!anyDigit || tooWide) return 0;
  const long pattern = static_cast<long>(value);
  return static_cast<float>(pattern >= 0x8000 ? pattern - 0x10000 : pattern);
}

// The decimal form: [+|-] digits [. digits] [(E|D) [+|-] digits].
[[nodiscard]] float DecimalNumber(Cursor& cursor) {
  constexpr int kMostDigits = 18;
  constexpr long kExponentLimit = 306;
  constexpr long kExponentSaturation = 1000000;  // far beyond any limit, no overflow

  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Next();
  }
  std::string digits;
  long fractionDigits = 0;
  for (; IsDigit(cursor.Peek()); cursor.Next()) digits += cursor.Peek();
  if (cursor.Peek() == '.') {
    cursor.Next();
    for (; IsDigit(cursor.Peek()); cursor.Next(), ++fractionDigits) digits += cursor.Peek();
  }
  if (digits.empty() || digits.size() > kMostDigits) return 0;

  long exponent = 0;
  const char marker = Upper(cursor.Peek());
  if (marker == 'E' || marker == 'D') {
    cursor.Next();
    bool exponentNegative = false;
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
      exponentNegative = cursor.Peek() == '-';
      cursor.Next();
    }
    if (!IsDigit(cursor.Peek())) return 0;
    for (; IsDigit(cursor.Peek()); cursor.Next())
      exponent = std::min(exponent * 10 + (cursor.Peek() - '0'), kExponentSaturation);
    if (exponentNegative) exponent = -exponent;
  }
  const long scale = exponent - fractionDigits;
  if (scale < -kExponentLimit || scale > kExponentLimit) return 0;

  // The C library rounds the exact decimal value once, to the nearest float;
  // beyond the float range that is an infinity, below it zero or a subnormal.
  const std::string exact = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
  const int savedErrno = errno;
  const float value = std::strtof(exact.c_str(), nullptr);
  errno = savedErrno;
  return value;
}

}  // namespace

std::string NumberToText(float value) {
  if (std::isnan(value)) return " NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
  if (value == 0) return " 0";
  const std::string sign = value < 0 ? "-" : " ";
  return sign + MagnitudeText(std::fabs(static_cast<double>(value)));
}

float TextToNumber(std::string_view text) {
  Cursor cursor(text);
  while (cursor.Peek() == ' ' || cursor.Peek() == '\t' || cursor.Peek() == '\n') cursor.Next();
  if (cursor.Peek() == '&') return BasedNumber(cursor);
  return DecimalNumber(cursor);
}

}  // namespace ebsim
