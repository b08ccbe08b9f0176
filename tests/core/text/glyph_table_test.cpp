#include "core/text/glyph_table.h"

#include <gtest/gtest.h>

#include <string>

namespace ebsim {
namespace {

TEST(GlyphTable, HasFiftyTwoGlyphsForSeventyNineCharacters) {
  EXPECT_EQ(GlyphCount(), 52);
  EXPECT_EQ(GlyphCharacterCount(), 79);
  int found = 0;
  for (int code = 0; code < 256; ++code)
    found += FindGlyph(static_cast<unsigned char>(code)) ? 1 : 0;
  EXPECT_EQ(found, 79);
}

TEST(GlyphTable, CapitalAndSmallLettersShareAGlyphExceptE) {
  for (char capital = 'A'; capital <= 'Z'; ++capital) {
    const char small = static_cast<char>(capital - 'A' + 'a');
    const Glyph* upper = FindGlyph(static_cast<unsigned char>(capital));
    const Glyph* lower = FindGlyph(static_cast<unsigned char>(small));
    ASSERT_NE(upper, nullptr) << capital;
    ASSERT_NE(lower, nullptr) << small;
    if (capital == 'E') {
      EXPECT_NE(upper, lower);
    } else {
      EXPECT_EQ(upper, lower) << capital;
    }
  }
}

TEST(GlyphTable, CedillaAndTildeLettersAnswerToBothCodes) {
  ASSERT_NE(FindGlyph(128), nullptr);
  EXPECT_EQ(FindGlyph(128), FindGlyph(135));
  ASSERT_NE(FindGlyph(165), nullptr);
  EXPECT_EQ(FindGlyph(165), FindGlyph(164));
  EXPECT_NE(FindGlyph(128), FindGlyph('C'));
  EXPECT_NE(FindGlyph(165), FindGlyph('N'));
}

TEST(GlyphTable, DigitsAndSignsHaveGlyphs) {
  for (char c : std::string("0123456789.:?,\\+/-=#*><")) {
    EXPECT_NE(FindGlyph(static_cast<unsigned char>(c)), nullptr) << c;
  }
}

TEST(GlyphTable, OtherCharactersHaveNone) {
  for (const char c : std::string(" !%()'\"@[]_{}~;&$^|`\0", 21)) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_EQ(FindGlyph(byte), nullptr) << static_cast<int>(byte);
  }
  for (int c : {130, 133, 136, 138, 160, 161, 255, 127, 9, 10}) {
    EXPECT_EQ(FindGlyph(static_cast<unsigned char>(c)), nullptr) << static_cast<int>(c);
  }
}

TEST(GlyphTable, MarkCountsFollowTheTable) {
  struct Case {
    unsigned char code;
    int marks;
  };
  const Case cases[] = {{'A', 6}, {'E', 4}, {'e', 10}, {128, 6}, {165, 4}, {'8', 15},
                        {'.', 1}, {':', 2}, {'+', 1},  {'*', 4}, {'0', 9}, {'O', 8}};
  for (const Case& c : cases) {
    ASSERT_NE(FindGlyph(c.code), nullptr) << static_cast<int>(c.code);
    EXPECT_EQ(FindGlyph(c.code)->markCount, c.marks) << static_cast<int>(c.code);
  }
}

TEST(GlyphTable, OffGridPointsKeepTheirOffsets) {
  const GlyphMark cedilla = FindGlyph(128)->marks[5];
  EXPECT_EQ(cedilla.kind, MarkKind::Stroke);
  EXPECT_EQ(cedilla.from.column, GridColumn::M);
  EXPECT_EQ(cedilla.from.row, 8);
  EXPECT_EQ(cedilla.from.dx, 2);
  EXPECT_EQ(cedilla.from.dy, -2);
  EXPECT_EQ(cedilla.to.dx, -2);
  EXPECT_EQ(cedilla.to.dy, 2);

  const GlyphMark tilde = FindGlyph(165)->marks[0];
  EXPECT_EQ(tilde.from.column, GridColumn::L);
  EXPECT_EQ(tilde.from.row, 0);
  EXPECT_EQ(tilde.from.dy, -2);
  EXPECT_EQ(tilde.to.column, GridColumn::R);
  EXPECT_EQ(tilde.to.dy, -1);
}

TEST(GlyphTable, DotsAreThePeriodAndTheColon) {
  const Glyph& period = *FindGlyph('.');
  EXPECT_EQ(period.marks[0].kind, MarkKind::Dot);
  EXPECT_EQ(period.marks[0].radius, DotRadius::Period);
  EXPECT_EQ(period.marks[0].from.row, 8);
  const Glyph& colon = *FindGlyph(':');
  EXPECT_EQ(colon.marks[0].radius, DotRadius::Zero);
  EXPECT_EQ(colon.marks[0].from.row, 2);
  EXPECT_EQ(colon.marks[1].from.row, 6);
}

}  // namespace
}  // namespace ebsim
