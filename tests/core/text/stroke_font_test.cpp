#include "core/text/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/numbers/checked_convert.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

// A fresh screen, all black, whole screen as viewport, no world window.
class StrokeFont : public ::testing::Test {
 protected:
  StrokeFont() {
    graphics.SetScreenMode(12);
    graphics.ClearScreen();
  }

  // Rows top..bottom of columns left..right; '#' marks a pixel that is not 0.
  [[nodiscard]] std::vector<std::string> Picture(int left, int top, int right, int bottom) const {
    std::vector<std::string> rows;
    for (int y = top; y <= bottom; ++y) {
      std::string row;
      for (int x = left; x <= right; ++x) row += graphics.At(x, y) != 0 ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  [[nodiscard]] int LitPixels() const {
    int lit = 0;
    for (std::uint8_t p : graphics.pixels()) lit += p != 0 ? 1 : 0;
    return lit;
  }

  void Draw(float x, float y, float width, float height, std::string_view text,
            PaletteIndex colour = PaletteIndex::kWhite) {
    DrawText(graphics, x, y, width, height, colour, text, "DD");
  }

  Graphics graphics;
};

// The screen drawn by a separate graphics state, for comparisons.
Framebuffer Drawn(void (*draw)(Graphics&)) {
  Graphics other;
  other.SetScreenMode(12);
  other.ClearScreen();
  draw(other);
  return other.pixels();
}

TEST_F(StrokeFont, GridOfASixByTenCellAtTheOrigin) {
  const ReferenceGrid grid = ComputeReferenceGrid(0, 0, 6, 10);
  const std::array<float, kGridColumns> columns = {1, 2.5f, 3, 3.5f, 5};
  const std::array<float, kGridRows> rows = {0, 1.25f, 2.5f, 3.75f, 5, 6.25f, 7.5f, 8.75f, 10};
  EXPECT_EQ(grid.columns, columns);
  EXPECT_EQ(grid.rows, rows);
}

TEST_F(StrokeFont, GridColumnsCoincideAtWidthFour) {
  const ReferenceGrid grid = ComputeReferenceGrid(10, 0, 4, 8);
  EXPECT_EQ(grid.column(GridColumn::P), 12);
  EXPECT_EQ(grid.column(GridColumn::M), 12);
  EXPECT_EQ(grid.column(GridColumn::Q), 12);
}

TEST_F(StrokeFont, LetterNInASixByTenCellDrawsItsThreeLines) {
  Draw(0, 0, 6, 10, "N");
  // (1, 0)-(1, 10), (5, 0)-(5, 10) and the diagonal (1, 0)-(5, 10).
  const std::vector<std::string> expected = {
      ".#...#.",  //
      ".#...#.",  //
      ".##..#.",  //
      ".##..#.",  //
      ".#.#.#.",  //
      ".#.#.#.",  //
      ".#.#.#.",  //
      ".#..##.",  //
      ".#..##.",  //
      ".#...#.",  //
      ".#...#.",  //
      ".......",  //
  };
  EXPECT_EQ(Picture(0, 0, 6, 11), expected);
  EXPECT_EQ(LitPixels(), 11 + 11 + 7);
}

TEST_F(StrokeFont, PeriodIsTheSmallestFilledDotOnTheBaseline) {
  Draw(0, 0, 6, 10, ".");
  // Radius 0.4 rounds to 0 pixels and is drawn as 1: four pixels round (3, 10), centre filled.
  const std::vector<std::string> expected = {
      "...#...",  // row 9
      "..###..",  // row 10
      "...#...",  // row 11
  };
  EXPECT_EQ(Picture(0, 9, 6, 11), expected);
  EXPECT_EQ(LitPixels(), 5);
}

TEST_F(StrokeFont, ColonIsTwoSmallestDots) {
  Draw(0, 0, 6, 10, ":");
  // Centres (3, 2.5) and (3, 7.5) land on rows 2 and 8 (a half goes to the even row).
  const std::vector<std::string> expected = {
      "...#...",  // 1
      "..###..",  // 2
      "...#...",  // 3
      ".......",  // 4
      ".......",  // 5
      ".......",  // 6
      "...#...",  // 7
      "..###..",  // 8
      "...#...",  // 9
  };
  EXPECT_EQ(Picture(0, 1, 6, 9), expected);
  EXPECT_EQ(LitPixels(), 10);
}

TEST_F(StrokeFont, PeriodDotGrowsWithTheCell) {
  // A 24 x 40 cell: radius 40 * 11 / 50 = 8.8, a disc of radius 9 round (12, 40).
  Draw(0, 0, 24, 40, ".");
  EXPECT_EQ(graphics.At(12, 40), 15);
  EXPECT_EQ(graphics.At(12 + 9, 40), 15);
  EXPECT_EQ(graphics.At(12 - 9, 40), 15);
  EXPECT_EQ(graphics.At(12, 31), 15);
  EXPECT_EQ(graphics.At(12 + 10, 40), 0);
  EXPECT_EQ(graphics.At(18, 44), 15);  // inside the disc: filled
}

TEST_F(StrokeFont, MirroredLetterLAtWidthZero) {
  float width = 0;
  DrawText(graphics, 10, 0, width, 8, PaletteIndex::kWhite, "L", "DD");
  EXPECT_EQ(width, -4);
  // Cell from x = 10 leftwards: column L at 11, column R at 5.
  std::vector<std::string> want;
  want.reserve(9);
  for (int row = 0; row < 8; ++row) want.push_back("......#.");
  want.push_back("#######.");
  EXPECT_EQ(Picture(5, 0, 12, 8), want);
  EXPECT_EQ(LitPixels(), 9 + 6);
}

TEST_F(StrokeFont, NegativeHeightTurnsTheGlyphUpsideDown) {
  Draw(0, 10, 6, -8, "L");
  // Column L from row 10 up to row 2, the foot along row 2.
  std::vector<std::string> want;
  want.push_back(".#####.");
  for (int row = 3; row <= 10; ++row) want.push_back(".#.....");
  EXPECT_EQ(Picture(0, 2, 6, 10), want);
}

struct WidthCase {
  const char* text;
  const char* mode;
  float width;
  float expected;
};

TEST_F(StrokeFont, WidthRuleIsWrittenBackToTheCaller) {
  const WidthCase cases[] = {
      {"A", "DD", 2, 4},      {"A", "DD", 3.99f, 4},   {"A", "DD", -3.99f, -4},
      {"A", "DD", 0, -4},     {"A", "DD", -0.0f, -4},  {"A", "DD", 4, 4},
      {"A", "DD", -4, -4},    {"A", "DD", 1000, 1000}, {"A", "DD", -100, -100},
      {"A", "DD", 0.001f, 4}, {" ", "DD", 2, 4},       {"!", "DD", 1, 4},
      {"", "DD", 2, 2},       {"", "DD", 0, 0},        {"A", "dd", 2, 2},
      {"A", "", 2, 2},        {"A", "DD ", 2, 2},      {"A", "D", 0, 0},
  };
  for (const WidthCase& c : cases) {
    float width = c.width;
    DrawText(graphics, 100, 100, width, 10, PaletteIndex::kWhite, c.text, c.mode);
    EXPECT_EQ(width, c.expected) << '"' << c.text << "\" mode \"" << c.mode << "\" width "
                                 << c.width;
  }
}

TEST_F(StrokeFont, NothingIsDrawnForAnotherModeOrAnEmptyText) {
  for (const char* mode : {"dd", "", "D", "DDD", "Dd"}) {
    float width = 6;
    DrawText(graphics, 10, 10, width, 10, PaletteIndex::kWhite, "ABC", mode);
  }
  float width = 6;
  DrawText(graphics, 10, 10, width, 10, PaletteIndex::kWhite, "", "DD");
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(StrokeFont, NarrowWidthLaysCellsFourUnitsApart) {
  float width = 2;
  DrawText(graphics, 20, 10, width, 10, PaletteIndex::kWhite, "ABC", "DD");
  EXPECT_EQ(width, 4);
  const Framebuffer expected = Drawn([](Graphics& g) {
    float w = 4;
    DrawGlyph(g, 20, 10, w, 10, PaletteIndex::kWhite, "A");
    DrawGlyph(g, 24, 10, w, 10, PaletteIndex::kWhite, "B");
    DrawGlyph(g, 28, 10, w, 10, PaletteIndex::kWhite, "C");
  });
  EXPECT_TRUE(SameFrame(graphics.pixels(), expected));
}

TEST_F(StrokeFont, WidthZeroLaysTheStringLeftwards) {
  float width = 0;
  DrawText(graphics, 100, 10, width, 10, PaletteIndex::kWhite, "AB", "DD");
  EXPECT_EQ(width, -4);
  const Framebuffer expected = Drawn([](Graphics& g) {
    float w = -4;
    DrawGlyph(g, 100, 10, w, 10, PaletteIndex::kWhite, "A");
    DrawGlyph(g, 96, 10, w, 10, PaletteIndex::kWhite, "B");
  });
  EXPECT_TRUE(SameFrame(graphics.pixels(), expected));
}

TEST_F(StrokeFont, CharactersWithoutGlyphsLeaveTheirCellEmpty) {
  for (const char* gap : {" ", "!", "%"}) {
    graphics.ClearScreen();
    Draw(10, 10, 8, 10, std::string("A") + gap + "B");
    const Framebuffer expected = Drawn([](Graphics& g) {
      float w = 8;
      DrawGlyph(g, 10, 10, w, 10, PaletteIndex::kWhite, "A");
      DrawGlyph(g, 26, 10, w, 10, PaletteIndex::kWhite, "B");
    });
    EXPECT_TRUE(SameFrame(graphics.pixels(), expected)) << "gap \"" << gap << '"';
  }
}

TEST_F(StrokeFont, SmallAndCapitalLettersDrawAlikeExceptE) {
  for (char capital = 'A'; capital <= 'Z'; ++capital) {
    const char small = static_cast<char>(capital - 'A' + 'a');
    graphics.ClearScreen();
    Draw(10, 10, 12, 20, std::string(1, capital));
    const Framebuffer upper = graphics.pixels();
    graphics.ClearScreen();
    Draw(10, 10, 12, 20, std::string(1, small));
    // Every letter but E draws its small form as its capital.
    if (capital == 'E') {
      EXPECT_FALSE(SameFrame(graphics.pixels(), upper)) << capital;
    } else {
      EXPECT_TRUE(SameFrame(graphics.pixels(), upper)) << capital;
    }
  }
}

TEST_F(StrokeFont, AccentedLettersDrawAlikeInBothCodes) {
  const std::pair<unsigned char, unsigned char> pairs[] = {{128, 135}, {165, 164}};
  for (const auto& [first, second] : pairs) {
    graphics.ClearScreen();
    Draw(10, 10, 12, 20, std::string(1, static_cast<char>(first)));
    const Framebuffer a = graphics.pixels();
    graphics.ClearScreen();
    Draw(10, 10, 12, 20, std::string(1, static_cast<char>(second)));
    EXPECT_TRUE(SameFrame(graphics.pixels(), a)) << static_cast<int>(first);
    EXPECT_GT(LitPixels(), 0);
  }
}

TEST_F(StrokeFont, CedillaReachesTwoUnitsBelowTheCell) {
  Draw(0, 0, 6, 10, "\x80");
  // The C of the cell plus the diagonal (5, 8)-(1, 12) through M8.
  const std::vector<std::string> expected = {
      "..####.",  // 0: M0-R0, and M0-L1 steps up at column 2
      ".#.....",  // 1: L1
      ".#.....",  // 2
      ".#.....",  // 3
      ".#.....",  // 4
      ".#.....",  // 5
      ".#.....",  // 6
      ".#.....",  // 7
      ".#...#.",  // 8: the cedilla starts at (M+2, 8-2)
      ".#..#..",  // 9: L7 lands on row 9
      "..####.",  // 10: L7-M8, M8-R8 and the cedilla through M8
      "..#....",  // 11
      ".#.....",  // 12: (M-2, 8+2)
      ".......",  // 13
  };
  EXPECT_EQ(Picture(0, 0, 6, 13), expected);
}

TEST_F(StrokeFont, TildeLiesAboveTheCell) {
  Draw(0, 10, 6, 10, "\xA5");
  // Tilde (1, 8)-(5, 9); the N below it starts one unit under the top, at row 11.
  EXPECT_EQ(graphics.At(1, 8), 15);
  EXPECT_EQ(graphics.At(5, 9), 15);
  EXPECT_EQ(graphics.At(1, 10), 0);
  EXPECT_EQ(graphics.At(5, 10), 0);
  EXPECT_EQ(graphics.At(1, 11), 15);
  EXPECT_EQ(graphics.At(5, 11), 15);
  EXPECT_EQ(graphics.At(1, 20), 15);
  EXPECT_EQ(graphics.At(5, 20), 15);
  int aboveCell = 0;
  for (int x = 0; x <= 6; ++x) aboveCell += graphics.At(x, 8) + graphics.At(x, 9) != 0 ? 1 : 0;
  EXPECT_EQ(aboveCell, 5);
}

TEST_F(StrokeFont, PlusIsOneVerticalStroke) {
  Draw(0, 0, 6, 10, "+");
  std::vector<std::string> want;
  for (int row = 2; row <= 8; ++row) want.push_back("...#...");
  EXPECT_EQ(Picture(0, 2, 6, 8), want);
  EXPECT_EQ(LitPixels(), 7);  // M2 to M6: rows 2.5 to 7.5 land on 2 and 8
}

// A colour the program stores as a real (a run's) reaches the font as the
// nearest integer's palette index.
TEST_F(StrokeFont, ColourStoredAsARealDrawsAsTheNearestInteger) {
  struct Case {
    float colour;
    int drawn;
  };
  const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {6.7f, 7}, {14.4f, 14}, {15.5f, 0}, {-1, 15}};
  for (const Case& c : cases) {
    graphics.ClearScreen();
    Draw(0, 0, 6, 10, "N", PaletteIndexOf(ToInt16(c.colour)));
    EXPECT_EQ(graphics.At(1, 5), c.drawn) << c.colour;
  }
}

// Any bytes at any size draw only inside the viewport and never misbehave.
TEST_F(StrokeFont, DrawsOnlyInsideTheViewportWhateverItIsGiven) {
  std::string everyByte;
  for (int code = 0; code < 256; ++code) everyByte += static_cast<char>(code);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string texts[] = {everyByte, "", std::string(3, '\0'), "8.:#\x80\xA5", "."};
  const float widths[] = {-100, -4, -3.99f, -0.0f, 0, 2, 4, 6, 1000, nan, inf, -inf};
  const float heights[] = {-100, 0, 10, 1000, nan, inf};
  const float positions[] = {-1e30f, -500, 0, 150, 250, 700, 1e30f, nan};
  const PaletteIndex colours[] = {PaletteIndex::kWhite, PaletteIndex::kBlue, PaletteIndex::kRed,
                                  PaletteIndex::kYellow};

  graphics.SetViewport(100, 100, 300, 200);
  int cases = 0;
  for (const std::string& text : texts) {
    for (float w : widths) {
      for (float h : heights) {
        for (float p : positions) {
          float width = w;
          DrawText(graphics, p, p, width, h, colours[cases % 4], text, "DD");
          ++cases;
        }
      }
    }
  }
  int outside = 0;
  int inside = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inViewport = x >= 100 && x <= 300 && y >= 100 && y <= 200;
      if (graphics.At(x, y) != 0) ++(inViewport ? inside : outside);
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
}

}  // namespace
}  // namespace ebsim
