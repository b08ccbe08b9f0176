#include "core/numbers/checked_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace ebsim {
namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

TEST(RoundHalfEven, RoundsToNearestWithHalvesToTheEvenNeighbour) {
  struct Case {
    long double value;
    long long expected;
  };
  const Case cases[] = {
      {0, 0},
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-0.5L, 0},
      {-1.5L, -2},
      {-2.5L, -2},
      {-3.5L, -4},
      {2.4999999L, 2},
      {0.5000001L, 1},
      {-0.5000001L, -1},
      {-0.4999999L, 0},
      {1e-30L, 0},
      {7.75L, 8},
      {-7.25L, -7},
      {2.7L, 3},
      {-2.7L, -3},
      {3.5L, 4},
      {0.75L, 1},
      {0x1p52L - 0.5L, 1LL << 52},
      {0x1p52L - 1.5L, (1LL << 52) - 2},
      {0x1p62L, 1LL << 62},
      {0x1p61L + 0.5L, (1LL << 61)},
      {0x1p61L + 1.5L, (1LL << 61) + 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), std::optional<long long>(c.expected))
        << static_cast<double>(c.value);
  }
}

TEST(RoundHalfEven, GivesNothingForNonFiniteOrOutOfRangeValues) {
  struct Case {
    long double value;
    long long lowest, highest;
  };
  const Case cases[] = {
      {kNaN, -10, 10},
      {kInf, -10, 10},
      {-kInf, -10, 10},
      {1e30L, -(1LL << 62), 1LL << 62},
      {-1e30L, -(1LL << 62), 1LL << 62},
      {0x1p63L, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()},
      {32767.5L, -32768, 32767},
      {-32768.6L, -32768, 32767},
      {10.5000001L, -10, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value, c.lowest, c.highest), std::nullopt)
        << static_cast<double>(c.value);
  }
  EXPECT_EQ(RoundHalfEven(32767.4L, -32768, 32767), 32767);
  EXPECT_EQ(RoundHalfEven(-32768.5L, -32768, 32767), -32768);
  EXPECT_EQ(RoundHalfEven(10.5L, -10, 10), 10);
}

TEST(RoundHalfEven, RoundsHalvesNearTheTopOfTheLongLongRange) {
  constexpr long long kMost = std::numeric_limits<long long>::max();
  constexpr long long kLeast = std::numeric_limits<long long>::min();
  // 2^63 - 1/2 lies halfway to 2^63, which has no long long.
  EXPECT_EQ(RoundHalfEven(0x1p63L - 0.5L, kLeast, kMost), std::nullopt);
  EXPECT_EQ(RoundHalfEven(0x1p63L - 1.5L, kLeast, kMost), kMost - 1);
  EXPECT_EQ(RoundHalfEven(-0x1p63L + 0.5L, kLeast, kMost), kLeast);
  EXPECT_EQ(RoundHalfEven(0x1p62L + 0.5L, kLeast, kMost), 1LL << 62);
  EXPECT_EQ(RoundHalfEven(0x1p62L + 1.5L, kLeast, kMost), (1LL << 62) + 2);
}

TEST(Extended, RoundsToTheSixtyFourBitSignificandOfTheIntermediates) {
  struct Case {
    long double value, expected;
  };
  // Each value's rounding to 64 bits is the same whether the literal was read
  // in x87 extended or in a wider format. 1 + 2^-64 is a half and goes to the
  // even 1; 1 + 3 * 2^-64 is a half above an odd neighbour and goes up; in
  // 2 - 2^-64 the carry reaches the exponent.
  const Case cases[] = {
      {1 + 0x1p-63L, 1 + 0x1p-63L},          {1 + 0x1p-64L, 1},
      {1 + 0x3p-64L, 1 + 0x1p-62L},          {1 + 0x3p-65L, 1 + 0x1p-63L},
      {-(1 + 0x3p-65L), -(1 + 0x1p-63L)},    {2 - 0x1p-64L, 2},
      {0x1p-20L * (1 + 0x1p-70L), 0x1p-20L}, {0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Extended(c.value), c.expected) << static_cast<double>(c.value);
  EXPECT_EQ(Extended(kInf), kInf);
  EXPECT_TRUE(std::isnan(Extended(kNaN)));
  // 1 - (1 - 2^-40)^2 cancels: only the 64-bit rounding of the square is left.
  const long double x = 1 - 0x1p-40L;
  EXPECT_EQ(1 - Extended(x * x), 0x1p-39L);
}

TEST(ToInt16, SaturatesAtTheSixteenBitRangeAndTakesNaNAsZero) {
  struct Case {
    long double value;
    std::int16_t expected;
  };
  const Case cases[] = {{2.5L, 2},       {3.5L, 4},        {-0.5L, 0},
                        {40000, 32767},  {-40000, -32768}, {kInf, 32767},
                        {-kInf, -32768}, {kNaN, 0},        {31, 31}};
  for (const Case& c : cases)
    EXPECT_EQ(ToInt16(c.value), c.expected) << static_cast<double>(c.value);
}

TEST(StoreReal, RoundsToNearestAndOverflowsToInfinity) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  EXPECT_EQ(StoreReal(1.0L / 3), 1.0F / 3);
  EXPECT_EQ(StoreReal(kLargest), kLargest);
  EXPECT_EQ(StoreReal(static_cast<long double>(kLargest) + 0x1p102L), kLargest);
  EXPECT_EQ(StoreReal(static_cast<long double>(kLargest) + 0x1p103L),
            std::numeric_limits<float>::infinity());
  EXPECT_EQ(StoreReal(-1e39L), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(StoreReal(kInf), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(StoreReal(kNaN)));
}

}  // namespace
}  // namespace ebsim
