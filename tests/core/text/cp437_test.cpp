#include "core/text/cp437.h"

#include <gtest/gtest.h>

namespace ebsim {
namespace {

TEST(Cp437FromCodePoint, PrintableAsciiIsItself) {
  for (char32_t c = 0x20; c <= 0x7E; ++c) EXPECT_EQ(Cp437FromCodePoint(c), c) << unsigned(c);
}

TEST(Cp437FromCodePoint, ControlCodesHaveNoCharacter) {
  for (const char32_t c : {0x00u, 0x08u, 0x0Du, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Fu})
    EXPECT_EQ(Cp437FromCodePoint(c), std::nullopt) << unsigned(c);
}

TEST(Cp437FromCodePoint, TheUpperHalfHas128DistinctCodePoints) {
  // A code point given twice in the table would leave a character unreachable.
  int found = 0;
  for (char32_t c = 0xA0; c <= 0x25A0; ++c) {
    const auto character = Cp437FromCodePoint(c);
    if (character && *character >= 0x80) ++found;
  }
  EXPECT_EQ(found, 128);
}

struct UpperCase {
  char32_t codePoint;
  unsigned char expected;
};

TEST(Cp437FromCodePoint, UpperHalfFollowsTheCodePage) {
  const UpperCase cases[] = {
      {0x00C7, 0x80}, {0x00E9, 0x82}, {0x00C5, 0x8F}, {0x00C9, 0x90}, {0x0192, 0x9F},
      {0x00E1, 0xA0}, {0x00BB, 0xAF}, {0x2591, 0xB0}, {0x2510, 0xBF}, {0x2514, 0xC0},
      {0x2567, 0xCF}, {0x2568, 0xD0}, {0x2580, 0xDF}, {0x03B1, 0xE0}, {0x2229, 0xEF},
      {0x2261, 0xF0}, {0x00B2, 0xFD}, {0x25A0, 0xFE}, {0x00A0, 0xFF},
  };
  for (const UpperCase& c : cases)
    EXPECT_EQ(Cp437FromCodePoint(c.codePoint), c.expected) << std::hex << unsigned(c.codePoint);
}

TEST(CodePointFromCp437, EveryCharacterReadsBackAsItself) {
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;
    const auto character = static_cast<unsigned char>(code);
    EXPECT_EQ(Cp437FromCodePoint(CodePointFromCp437(character)), character) << std::hex << code;
  }
}

TEST(CodePointFromCp437, LowerHalfIsItself) {
  for (unsigned code = 0; code < 0x80; ++code)
    EXPECT_EQ(CodePointFromCp437(static_cast<unsigned char>(code)), code) << code;
}

}  // namespace
}  // namespace ebsim
