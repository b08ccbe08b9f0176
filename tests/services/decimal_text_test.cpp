#include "services/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace ebsim {
namespace {

struct ParseCase {
  const char* text;
  std::optional<double> value;
  DecimalMark mark = DecimalMark::kPoint;
};

TEST(ParseDecimal, ReadsPlainDecimalsOnly) {
  const ParseCase cases[] = {
      {"1739.9292707", 1739.9292707},
      {"-2.5", -2.5},
      {"+3", 3},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-3", 0.001},
      {"2.5e+2", 250},
      {"-0", -0.0},
      {"4e-324", 5e-324},  // the smallest subnormal
      {"1739,5", 1739.5, DecimalMark::kPointOrComma},
      {"1,5e2", 150, DecimalMark::kPointOrComma},
      {"1739,5", std::nullopt},  // a comma without the decimal comma
      {"1.5", 1.5, DecimalMark::kPointOrComma},
      {"1,5.5", std::nullopt, DecimalMark::kPointOrComma},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"0x10", std::nullopt},
      {"1e999", std::nullopt},   // beyond a double
      {"1e-400", std::nullopt},  // too small to be told from 0
  };
  for (const ParseCase& c : cases) {
    const std::optional<double> value = ParseDecimal(c.text, c.mark);
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    if (value && c.value) {
      EXPECT_EQ(std::signbit(*value), std::signbit(*c.value)) << c.text;
    }
  }
}

TEST(ShortestDecimal, WritesTheFewestDigitsThatReadBack) {
  EXPECT_EQ(ShortestDecimal(0.1), "0.1");
  EXPECT_EQ(ShortestDecimal(1739.9292707), "1739.9292707");
  EXPECT_EQ(ShortestDecimal(0.1f), "0.1");
  EXPECT_EQ(ShortestDecimal(1.02f), "1.02");
  const double doubles[] = {0.0,
                            -0.0,
                            1.0 / 3,
                            2459000.123456789,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max()};
  for (const double value : doubles) {
    const std::string text = ShortestDecimal(value);
    EXPECT_EQ(ParseDecimal(text), value) << text;
  }
  // Floats read back as doubles and rounded to float, as the reader of
  // tables reads them: every float of the first 2^16 after 1 and a spread
  // over all exponents.
  std::size_t wrong = 0;
  for (std::uint32_t bits = 0; bits < (1u << 16); ++bits)
    for (const std::uint32_t base : {0x3F800000u, 0x00000000u, 0x7F000000u, 0x0B000000u}) {
      float value = 0;
      const std::uint32_t pattern = base + bits * (base == 0x0B000000u ? 0x7Fu : 1u);
      std::memcpy(&value, &pattern, sizeof value);
      const std::optional<double> back = ParseDecimal(ShortestDecimal(value));
      if (!back || static_cast<float>(*back) != value) ++wrong;
    }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace ebsim
