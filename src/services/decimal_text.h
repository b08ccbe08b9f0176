#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ebsim {

// Decimal numbers as the tables of observations hold them, read and written
// the same way in every locale and on every platform.

// The value of a decimal number: an optional sign, digits with at most one
// point (".5" and "5." too), an optional exponent ("e-3", "E+05"); nothing
// else, no blanks, no "nan", "inf" or hexadecimal. With
// DecimalMark::kPointOrComma the point may be a comma ("1739,5"). None when the text is no such
// number or its value is beyond the range of a double (too large, or too
// small to be told from 0: "1e-400").
enum class DecimalMark { kPoint, kPointOrComma };
[[nodiscard]] std::optional<double> ParseDecimal(std::string_view text,
                                                 DecimalMark mark = DecimalMark::kPoint);

// The shortest text that ParseDecimal reads back as the same value: "0.1",
// "1739.9292707", "1e-300". For a float, also read back as a double and
// rounded to float it is the same value. Finite values only; a NaN or an
// infinity gives "nan", "inf" or "-inf", which ParseDecimal refuses.
[[nodiscard]] std::string ShortestDecimal(double value);
[[nodiscard]] std::string ShortestDecimal(float value);

}  // namespace ebsim
