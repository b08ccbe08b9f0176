#pragma once

#include <string>
#include <string_view>

namespace ebsim {

// The decimal text of a single-precision value: a leading blank or "-", whole
// numbers below 1e16 in full, otherwise 16 significant digits of the exact
// binary value in positional or scientific ("E+020") form, trailing zeros dropped.
[[nodiscard]] std::string NumberToText(float value);

// The number at the start of a text (decimal with E/D exponent, or &H/&O/&B
// 16-bit integers), rounded to single precision; 0 when there is none. Never fails.
[[nodiscard]] float TextToNumber(std::string_view text);

}  // namespace ebsim
