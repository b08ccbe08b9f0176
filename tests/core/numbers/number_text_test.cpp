#include "core/numbers/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace ebsim {
namespace {

[[nodiscard]] float FloatFromBits(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct ToTextCase {
  float value;
  const char* expected;
};

TEST(NumberToText, WritesTheDecimalTextOfASinglePrecisionValue) {
  const ToTextCase cases[] = {
      // whole numbers below 1e16: every digit, no point
      {25, " 25"},
      {-3, "-3"},
      {-2, "-2"},
      {0, " 0"},
      {-0.0f, " 0"},
      {1, " 1"},
      {123456789.0f, " 123456792"},
      {9007199254740992.0f, " 9007199254740992"},
      // fractions from 0.1 up: positional, no zero before the point
      {2.5f, " 2.5"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.125f, " .125"},
      {0.3f, " .300000011920929"},
      {1.2f, " 1.200000047683716"},
      {10.1f, " 10.10000038146973"},
      {0.1f, " .1000000014901161"},
      {8388607.5f, " 8388607.5"},
      // the 16th digit of an exact tie rounds to even
      {FloatFromBits(0x3f800080), " 1.000015258789062"},  // 1.0000152587890625
      {FloatFromBits(0x3f800180), " 1.000045776367188"},  // 1.0000457763671875
      // below 0.1 and whole numbers from 1e16: scientific with three exponent digits
      {0.01f, " 9.999999776482582E-003"},
      {1e20f, " 1.000000020040877E+020"},
      {1e16f, " 1.000000027256422E+016"},
      {-0.0625f, "-6.25E-002"},
      {0.099999994f, " 9.999999403953552E-002"},
      {std::numeric_limits<float>::max(), " 3.402823466385289E+038"},
      {std::numeric_limits<float>::min(), " 1.175494350822288E-038"},
      // subnormals follow the same rule
      {std::numeric_limits<float>::denorm_min(), " 1.401298464324817E-045"},
      // values that are no numbers get a short text of capitals the font draws
      {std::numeric_limits<float>::infinity(), " INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), " NAN"},
      {-std::numeric_limits<float>::quiet_NaN(), " NAN"},
  };
  for (const ToTextCase& c : cases) EXPECT_EQ(NumberToText(c.value), c.expected) << c.expected;
}

struct ToNumberCase {
  const char* text;
  float expected;
};

TEST(TextToNumber, ReadsTheNumberAtTheStartOfAText) {
  const ToNumberCase cases[] = {
      {" -.5", -0.5f},
      {"1,5", 1},
      {"3x", 3},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1D2", 100},
      {"1d-2", 0.01f},
      {"1.5E-1", 0.15f},
      {"+7", 7},
      {"5.", 5},
      {".25", 0.25f},
      {"0.1", 0.1f},
      {"1.2.3", 1.2f},
      {"12 34", 12},
      {" \t\n 4", 4},
      {"123456789", 123456792.0f},
      {"123456789012345678", 123456789012345678.0f},  // 18 digits still count
      {"1e0000000000000000000003", 1000},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      // nothing that makes a number
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"+-1", 0},
      {"\r4", 0},  // only blanks, tabs and line feeds are skipped
      {"1e", 0},
      {"2E+", 0},
      {"1ex", 0},
      // more than 18 digits, leading zeros and fraction digits included
      {"1234567890123456789", 0},
      {"0000000000000000001", 0},
      {".0000000000000000001", 0},
      {"12345678901234567.89", 0},
      // the exponent corrected for the fraction digits must lie within -306..306
      {"1e307", 0},
      {"-1e307", 0},
      {"1e99999999999999999999", 0},
      {"1e-307", 0},
      // based whole numbers, 16-bit patterns read as signed
      {"&H10", 16},
      {"&h10", 16},
      {"&Hff", 255},
      {"&HFFG", 255},
      {"&HFFFF", -1},
      {"&H0000FFFF", -1},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&H10000", 0},
      {"&HFFFFFFFFFFFFFFFFFFFFFF", 0},
      {"&O17", 15},
      {"&Q17", 15},
      {"&17", 15},
      {"&178", 15},
      {"&B101", 5},
      {"&B102", 2},
      {"&B1111111111111111", -1},
      {"&B10000000000000000", 0},
      {"  &H10", 16},
      {"&", 0},
      {"&H", 0},
      {"&HG", 0},
      {"&X1", 0},
      {"&8", 0},
      {"-&H10", 0},
  };
  for (const ToNumberCase& c : cases)
    EXPECT_EQ(TextToNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextToNumber, RoundsBeyondTheSingleRangeToInfinity) {
  EXPECT_EQ(TextToNumber("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(TextToNumber("-1e39"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(TextToNumber("1e306"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(TextToNumber("10e306"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(TextToNumber("1.5e307"), std::numeric_limits<float>::infinity());  // corrected to 306
  EXPECT_EQ(TextToNumber("1e-50"), 0.0f);
}

TEST(TextToNumber, KeepsTheSignOfANegativeZero) {
  EXPECT_TRUE(std::signbit(TextToNumber("-0")));
  EXPECT_FALSE(std::signbit(TextToNumber("0")));
}

TEST(TextToNumber, StopsAtBytesThatFitNoRule) {
  EXPECT_EQ(TextToNumber(std::string("12\0"
                                     "34",
                                     5)),
            12);
  EXPECT_EQ(TextToNumber(std::string("\0"
                                     "5",
                                     2)),
            0);
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = std::string("7") + static_cast<char>(byte);
    const float value = TextToNumber(text);
    const bool continuesTheNumber = (byte >= '0' && byte <= '9') || byte == '.';
    const bool opensAnExponent = byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
    if (continuesTheNumber) continue;
    EXPECT_EQ(value, opensAnExponent ? 0.0f : 7.0f) << byte;
  }
}

// 16 significant digits are more than a float needs: the text of every
// finite value reads back as that very value.
TEST(NumberTexts, EveryFiniteValueSurvivesTheRoundTrip) {
  for (std::uint64_t bits = 0; bits < 0x100000000ull; bits += 0x10001ull * 7) {
    const float value = FloatFromBits(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(value)) continue;
    const std::string text = NumberToText(value);
    ASSERT_EQ(TextToNumber(text), value) << text;
  }
}

}  // namespace
}  // namespace ebsim
