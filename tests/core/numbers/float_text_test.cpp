#include "core/numbers/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace ebsim {
namespace {

TEST(ShortestFloatText, WritesTheShortestTextThatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.8f, "0.8"},
      {1000.0f, "1000"},
      {-2.5f, "-2.5"},
      {1e-5f, "1e-05"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {0.1f, "0.1"},
      {123456792.0f, "123456792"},
      {16777216.0f, "16777216"},
      {3.14159274f, "3.1415927"},
      {1e-10f, "1e-10"},
      {0.00123f, "0.00123"},
      {1e20f, "1e+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortestFloatText(c.value), c.text) << c.value;
}

TEST(ShortestFloatText, EveryKindOfFloatReadsBack) {
  for (const float value :
       {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max(),
        std::nextafter(1.0f, 2.0f), std::nextafter(0.1f, 0.0f), 1.0f / 3.0f}) {
    const std::string text = ShortestFloatText(value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
  }
  EXPECT_EQ(ShortestFloatText(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(ShortestFloatText(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(ShortestFloatText(-std::numeric_limits<float>::infinity()), "-inf");
}

}  // namespace
}  // namespace ebsim
