// The two number conversions.
//
// TextToNumber over the whole case as a text must equal a slow reference that
// reads the text by the rules of the number text and rounds the exact decimal
// value to the nearest single (ties to even, beyond the largest single to
// infinity) with integer arithmetic of unbounded width, so that no library
// conversion stands on both sides.
//
// NumberToText of the float in the first four bytes must have the sign and
// digit shape of the number text and read back by TextToNumber as the same
// float: sixteen significant digits always suffice for a single.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers/number_text.h"
#include "fuzz_support.h"

namespace {

using ebsim::fuzz::Fail;

// ---- Unbounded unsigned integers, just enough to compare D x 10^s with M x 2^k.

class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }
  void MultiplyByPowerOfTen(long count) {
    for (; count >= 9; count -= 9) Multiply(1000000000u);
    for (; count > 0; --count) Multiply(10);
  }
  void MultiplyByPowerOfTwo(long count) {
    for (; count >= 31; count -= 31) Multiply(1u << 31);
    for (; count > 0; --count) Multiply(2);
  }

  // -1, 0 or +1 as this is below, equal to or above other.
  [[nodiscard]] int Compare(const BigNumber& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (std::size_t n = limbs_.size(); n-- > 0;) {
      if (limbs_[n] != other.limbs_[n]) return limbs_[n] < other.limbs_[n] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;  // least significant first
};

// A positive decimal D x 10^scale.
struct Decimal {
  std::uint64_t digits;
  long scale;
};

// Compares the decimal with M x 2^k, bringing both sides to integers.
[[nodiscard]] int CompareWithDyadic(const Decimal& value, std::uint64_t m, long k) {
  BigNumber left(value.digits);
  BigNumber right(m);
  if (value.scale >= 0) {
    left.MultiplyByPowerOfTen(value.scale);
  } else {
    right.MultiplyByPowerOfTen(-value.scale);
  }
  if (k >= 0) {
    right.MultiplyByPowerOfTwo(k);
  } else {
    left.MultiplyByPowerOfTwo(-k);
  }
  return left.Compare(right);
}

// The positive single of bit pattern p (below the infinity) as M x 2^k.
void SingleAsDyadic(std::uint32_t p, std::uint64_t& m, long& k) {
  const std::uint32_t biased = p >> 23;
  const std::uint32_t fraction = p & 0x7fffffu;
  m = biased == 0 ? fraction : (fraction | 0x800000u);
  k = biased == 0 ? -149 : static_cast<long>(biased) - 150;
}

[[nodiscard]] float SingleOfPattern(std::uint32_t p) {
  float value = 0;
  std::memcpy(&value, &p, sizeof value);
  return value;
}

// The nearest single to a positive decimal, ties to even, overflow to infinity.
[[nodiscard]] float NearestSingle(const Decimal& value) {
  constexpr std::uint32_t kLargestFinite = 0x7f7fffffu;
  // The largest pattern whose single does not exceed the value.
  std::uint32_t low = 0, high = kLargestFinite;
  while (low < high) {
    const std::uint32_t middle = low + (high - low + 1) / 2;
    std::uint64_t m = 0;
    long k = 0;
    SingleAsDyadic(middle, m, k);
    if (CompareWithDyadic(value, m, k) >= 0) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // Halfway to the next single up: (2M + 1) x 2^(k - 1), in every binade.
  std::uint64_t m = 0;
  long k = 0;
  SingleAsDyadic(low, m, k);
  const int side = CompareWithDyadic(value, 2 * m + 1, k - 1);
  const bool up = side > 0 || (side == 0 && (low & 1u) != 0);
  return SingleOfPattern(up ? low + 1 : low);  // low + 1 past the largest is the infinity
}

// ---- The reference reading of a number text.

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  [[nodiscard]] bool AtEnd() const { return at_ >= text_.size(); }
  [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  [[nodiscard]] bool PeekIn(std::string_view set) const {
    return !AtEnd() && set.find(text_[at_]) != std::string_view::npos;
  }
  void Next() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

constexpr std::string_view kDecimalDigits = "0123456789";

[[nodiscard]] float ReferenceBased(Reader& reader) {
  reader.Next();  // '&'
  int base = 8;
  if (reader.PeekIn("Hh")) {
    base = 16;
    reader.Next();
  } else if (reader.PeekIn("OoQq")) {
    reader.Next();
  } else if (reader.PeekIn("Bb")) {
    base = 2;
    reader.Next();
  } else if (!reader.PeekIn(kDecimalDigits)) {
    return 0;
  }
  const std::string_view valid = std::string_view("0123456789abcdefABCDEF");
  const std::string_view digitsOfBase =
      base == 16 ? valid : valid.substr(0, static_cast<std::size_t>(base));
  long value = 0;
  bool any = false;
  bool beyond = false;
  while (reader.PeekIn(digitsOfBase)) {
    const char c = reader.Peek();
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    any = true;
    if (!beyond) value = value * base + digit;
    if (value > 0xffff) beyond = true;
    reader.Next();
  }
  if (!any || beyond) return 0;
  return static_cast<float>(value >= 0x8000 ? value - 0x10000 : value);
}

[[nodiscard]] float ReferenceDecimal(Reader& reader) {
  bool negative = false;
  if (reader.PeekIn("+-")) {
    negative = reader.Peek() == '-';
    reader.Next();
  }
  std::string digits;
  long afterPoint = 0;
  while (reader.PeekIn(kDecimalDigits)) {
    digits += reader.Peek();
    reader.Next();
  }
  if (reader.Peek() == '.') {
    reader.Next();
    while (reader.PeekIn(kDecimalDigits)) {
      digits += reader.Peek();
      ++afterPoint;
      reader.Next();
    }
  }
  if (digits.empty() || digits.size() > 18) return 0;
  std::string exponentDigits;
  bool exponentNegative = false;
  if (reader.PeekIn("EeDd")) {
    reader.Next();
    if (reader.PeekIn("+-")) {
      exponentNegative = reader.Peek() == '-';
      reader.Next();
    }
    while (reader.PeekIn(kDecimalDigits)) {
      exponentDigits += reader.Peek();
      reader.Next();
    }
    if (exponentDigits.empty()) return 0;
  }
  exponentDigits.erase(0, exponentDigits.find_first_not_of('0'));
  if (exponentDigits.size() > 6) return 0;  // far outside the range whatever the point
  const long exponent = exponentDigits.empty() ? 0 : std::stol(exponentDigits);
  const long scale = (exponentNegative ? -exponent : exponent) - afterPoint;
  if (scale < -306 || scale > 306) return 0;
  const std::uint64_t whole = std::stoull(digits);
  if (whole == 0) return negative ? -0.0f : 0.0f;
  const float magnitude = NearestSingle({whole, scale});
  return negative ? -magnitude : magnitude;
}

[[nodiscard]] float ReferenceTextToNumber(std::string_view text) {
  Reader reader(text);
  while (reader.PeekIn(" \t\n")) reader.Next();
  if (reader.Peek() == '&') return ReferenceBased(reader);
  return ReferenceDecimal(reader);
}

[[nodiscard]] bool SameSingle(float a, float b) {
  if (a == 0 && b == 0) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

[[nodiscard]] std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

// ---- The properties.

void CheckTextToNumber(std::string_view text) {
  const float value = ebsim::TextToNumber(text);
  const float expected = ReferenceTextToNumber(text);
  if (std::isnan(value)) Fail("TextToNumber gave NaN for '", Shown(text), "'");
  if (!SameSingle(value, expected))
    Fail("TextToNumber('", Shown(text), "') = ", value, " instead of ", expected);
}

// The shape: a blank or "-" first, digits with at most one point, an
// exponent of E, a sign and three digits; at most 16 significant digits and no
// zero at the end of the digits after a point.
void CheckShape(float value, const std::string& text) {
  const bool negative = value < 0;
  if (text.empty() || text[0] != (negative ? '-' : ' '))
    Fail("NumberToText(", value, ") = '", text, "' has the wrong sign character");
  const std::size_t e = text.find('E');
  const std::string mantissa = text.substr(1, e == std::string::npos ? std::string::npos : e - 1);
  if (mantissa.empty() || mantissa.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(mantissa.begin(), mantissa.end(), '.') > 1)
    Fail("NumberToText(", value, ") = '", text, "' is not digits and a point");
  if (mantissa.find('.') != std::string::npos && (mantissa.back() == '0' || mantissa.back() == '.'))
    Fail("NumberToText(", value, ") = '", text, "' keeps a trailing zero or point");
  std::string significant = mantissa;
  significant.erase(std::remove(significant.begin(), significant.end(), '.'), significant.end());
  significant.erase(0, significant.find_first_not_of('0'));
  const bool whole = std::floor(value) == value;
  if (!(whole && std::fabs(value) < 1e16f) && significant.size() > 16)
    Fail("NumberToText(", value, ") = '", text, "' has more than 16 significant digits");
  if (whole && std::fabs(value) < 1e16f && text.find_first_of(".E") != std::string::npos)
    Fail("NumberToText(", value, ") = '", text, "' writes a whole number with a point");
  if (e != std::string::npos) {
    const std::string exponent = text.substr(e + 1);
    if (exponent.size() != 4 || (exponent[0] != '+' && exponent[0] != '-') ||
        exponent.find_first_not_of("0123456789", 1) != std::string::npos)
      Fail("NumberToText(", value, ") = '", text, "' has a malformed exponent");
  }
}

void CheckNumberToText(float value) {
  const std::string text = ebsim::NumberToText(value);
  if (!std::isfinite(value)) return;
  CheckShape(value, text);
  const float back = ebsim::TextToNumber(text);
  if (!SameSingle(back, value))
    Fail("NumberToText(", value, ") = '", text, "' reads back as ", back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTextToNumber(text);
  if (size >= sizeof(float)) {
    float value = 0;
    std::memcpy(&value, data, sizeof value);
    CheckNumberToText(value);
  }
  return 0;
}
