#pragma once

#include <string>

namespace ebsim {

// A float as the fewest significant digits (at most 9) that read back as the
// same float, written positionally or in scientific form, whichever is
// shorter (positional on a tie): "0.8", "1000", "1e-05", "-2.5"; a whole
// number in full ("123456792"). The same text on every platform (x86-64,
// aarch64, the page), since it needs nothing beyond printf and strtof. NaN
// and infinities give "nan", "inf" and "-inf"; zero "0" or "-0".
[[nodiscard]] std::string ShortestFloatText(float value);

}  // namespace ebsim
