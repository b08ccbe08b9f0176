#include "services/console/terminal_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "services/console/console_font.h"

namespace ebsim {
namespace {

constexpr std::uint8_t kUntouched = 5;

class TerminalScreenTest : public testing::Test {
 protected:
  TerminalScreenTest() { graphics.pixels().fill(kUntouched); }

  // Whether the cell shows the glyph of `c` in ink on paper, pixel for pixel.
  testing::AssertionResult CellShows(int row, int column, char32_t c, std::uint8_t ink = 7,
                                     std::uint8_t paper = 0) const {
    const std::uint8_t* glyph = font.Glyph(c);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t expected = (glyph[y] & (0x80 >> x)) != 0 ? ink : paper;
        const std::uint8_t actual = graphics.At(column * 8 + x, row * 16 + y);
        if (actual != expected)
          return testing::AssertionFailure()
                 << "cell (" << row << ", " << column << ") pixel (" << x << ", " << y << ") is "
                 << int{actual} << ", not " << int{expected};
      }
    }
    return testing::AssertionSuccess();
  }

  [[nodiscard]] bool CellUntouched(int row, int column) const {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if (graphics.At(column * 8 + x, row * 16 + y) != kUntouched) return false;
    return true;
  }

  Graphics graphics;
  BitmapFont font = LoadConsoleFont();
};

TEST_F(TerminalScreenTest, DrawsTextAtItsCellsAndNothingElse) {
  TerminalScreen screen(30, 80, TextPosition{});
  screen.Feed("Hi\r\n x");
  EXPECT_TRUE(screen.DrawChanges(graphics, font));
  EXPECT_TRUE(CellShows(0, 0, U'H'));
  EXPECT_TRUE(CellShows(0, 1, U'i'));
  EXPECT_TRUE(CellShows(1, 1, U'x'));
  EXPECT_TRUE(CellUntouched(0, 2));
  EXPECT_TRUE(CellUntouched(2, 0));
  EXPECT_TRUE(CellUntouched(29, 79));
  EXPECT_EQ(screen.cursor().row, 1);
  EXPECT_EQ(screen.cursor().column, 2);
  EXPECT_FALSE(screen.DrawChanges(graphics, font)) << "nothing new";
}

TEST_F(TerminalScreenTest, StartsAtTheTextPosition) {
  TerminalScreen screen(30, 80, TextPosition{10, 3});
  screen.Feed("ab");
  (void)screen.DrawChanges(graphics, font);
  EXPECT_TRUE(CellShows(3, 10, U'a'));
  EXPECT_TRUE(CellShows(3, 11, U'b'));
  EXPECT_TRUE(CellUntouched(0, 0));
}

TEST_F(TerminalScreenTest, LastCellsOfTheScreenAreDrawn) {
  TerminalScreen screen(30, 80, TextPosition{78, 29});
  screen.Feed("yz");
  (void)screen.DrawChanges(graphics, font);
  EXPECT_TRUE(CellShows(29, 78, U'y'));
  EXPECT_TRUE(CellShows(29, 79, U'z'));
}

TEST_F(TerminalScreenTest, ReverseVideoSwapsInkAndPaper) {
  TerminalScreen screen(30, 80, TextPosition{});
  screen.Feed("\x1b[7m--More--\x1b[m.");
  (void)screen.DrawChanges(graphics, font);
  EXPECT_TRUE(CellShows(0, 2, U'M', 0, 7));
  EXPECT_TRUE(CellShows(0, 8, U'.'));
}

TEST_F(TerminalScreenTest, DecodesUtf8IntoTheFontsGlyphs) {
  TerminalScreen screen(30, 80, TextPosition{});
  screen.Feed("\xe2\x95\x94\xcf\x80");  // box corner, pi
  (void)screen.DrawChanges(graphics, font);
  EXPECT_TRUE(CellShows(0, 0, U'\u2554'));
  EXPECT_TRUE(CellShows(0, 1, U'\u03C0'));
}

TEST_F(TerminalScreenTest, ScrollingPastTheLastRowMovesTheText) {
  TerminalScreen screen(30, 80, TextPosition{0, 29});
  screen.Feed("p\r\nq");
  (void)screen.DrawChanges(graphics, font);
  EXPECT_TRUE(CellShows(28, 0, U'p'));
  EXPECT_TRUE(CellShows(29, 0, U'q'));
}

TEST_F(TerminalScreenTest, AnswersACursorPositionQuery) {
  TerminalScreen screen(30, 80, TextPosition{});
  screen.Feed("abc\x1b[6n");
  EXPECT_EQ(screen.TakeReplies(), "\x1b[1;4R");
  EXPECT_EQ(screen.TakeReplies(), "");
}

TEST_F(TerminalScreenTest, AlternateScreenIsNotOffered) {
  TerminalScreen screen(30, 80, TextPosition{});
  screen.Feed("\x1b[?1049hpage\x1b[?1049l");
  (void)screen.DrawChanges(graphics, font);
  EXPECT_TRUE(CellShows(0, 0, U'p')) << "what a full-screen program showed stays";
}

}  // namespace
}  // namespace ebsim
