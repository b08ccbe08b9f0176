#include "app/text_pager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/program_error.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

// A font whose glyph for character c has c itself as its top row, so that the
// text on the surface can be read back.
BitmapFont CodeFont() {
  std::vector<std::uint8_t> rows(std::size_t{256} * 16, 0);
  std::unordered_map<char32_t, int> glyphOf;
  for (int c = 0; c < 256; ++c) {
    rows[static_cast<std::size_t>(c) * 16] = static_cast<std::uint8_t>(c);
    glyphOf[static_cast<char32_t>(c)] = c;
  }
  return BitmapFont(16, rows, glyphOf);
}

// The text of one grid row as drawn, trailing blanks dropped; reversed cells
// read back the same, marked by `reversed`.
std::string RowText(const Graphics& graphics, int row, int* reversed = nullptr) {
  std::string text;
  if (reversed != nullptr) *reversed = 0;
  const Framebuffer& pixels = graphics.pixels();
  for (int column = 0; column < kConsoleColumns; ++column) {
    // The second pixel row of a cell is paper only: it tells ink from paper.
    const std::size_t top =
        static_cast<std::size_t>(row * 16) * kScreenWidth + static_cast<std::size_t>(column * 8);
    const std::uint8_t paper = pixels[top + kScreenWidth];
    if (paper != 0 && reversed != nullptr) ++*reversed;
    int code = 0;
    for (int x = 0; x < 8; ++x)
      code = code << 1 | (pixels[top + static_cast<std::size_t>(x)] != paper);
    text += static_cast<char>(code);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string NumberedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

// Pages the text on a cleared screen; `atKey` looks at the screen at each key.
int PageCount(
    const std::string& text, Graphics& graphics,
    const std::function<void(int)>& atKey = [](int) {}) {
  static const BitmapFont font = CodeFont();
  graphics.ClearScreen();
  int keys = 0;
  PageText(text, font, graphics, PagerHost{[&] {
             atKey(keys++);
             return ' ';
           }});
  return keys;
}

TEST(TextPager, AsksForAKeyAfterEveryFullPageWhileTextRemains) {
  struct Case {
    std::string text;
    int keys;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {NumberedLines(1), 0},
      {NumberedLines(29), 0},
      {NumberedLines(30), 1},
      {NumberedLines(58), 1},
      {NumberedLines(59), 2},
      {std::string(81, 'x') + "\n" + NumberedLines(28), 1},  // the long line takes two rows
  };
  Graphics graphics;
  for (const Case& c : cases) EXPECT_EQ(PageCount(c.text, graphics), c.keys) << c.text.size();
}

TEST(TextPager, FirstPageEndsWithTheReversedPromptOfTheShareShown) {
  const std::string text = NumberedLines(100);
  const std::size_t firstPage = NumberedLines(29).size();
  const std::string prompt = "--More--(" + std::to_string(firstPage * 100 / text.size()) + "%)";
  Graphics graphics;
  PageCount(text, graphics, [&](int key) {
    if (key != 0) return;
    EXPECT_EQ(RowText(graphics, 0), "line 1");
    EXPECT_EQ(RowText(graphics, 28), "line 29");
    int reversed = 0;
    EXPECT_EQ(RowText(graphics, 29, &reversed), prompt);
    EXPECT_EQ(reversed, static_cast<int>(prompt.size()));
  });
}

TEST(TextPager, NextPageScrollsTheGridAsATerminalDoes) {
  Graphics graphics;
  PageCount(NumberedLines(100), graphics, [&](int key) {
    if (key != 1) return;
    // The prompt row took line 30; lines 30 to 58 fill the grid above the prompt.
    EXPECT_EQ(RowText(graphics, 0), "line 30");
    EXPECT_EQ(RowText(graphics, 28), "line 58");
    EXPECT_EQ(RowText(graphics, 29).substr(0, 9), "--More--(");
  });
}

TEST(TextPager, LastPageStaysWithoutPromptAndTheTextPositionFollowsIt) {
  Graphics graphics;
  PageCount(NumberedLines(40), graphics);
  // Lines 30 to 40 went below the first page's 29 and scrolled it up by 11 rows
  // and one more for the line end after line 40.
  EXPECT_EQ(RowText(graphics, 28), "line 40");
  EXPECT_EQ(RowText(graphics, 29), "");
  EXPECT_EQ(graphics.textPosition().row, 29);
  EXPECT_EQ(graphics.textPosition().column, 0);

  PageCount("one\r\ntwo\n", graphics);
  EXPECT_EQ(RowText(graphics, 1), "two");
  EXPECT_EQ(graphics.textPosition().row, 2);
}

TEST(TextPager, WrapsLongLinesAndExpandsTabs) {
  Graphics graphics;
  PageCount(std::string(85, 'a') + "\n\tb\tc\n", graphics);
  EXPECT_EQ(RowText(graphics, 0), std::string(80, 'a'));
  EXPECT_EQ(RowText(graphics, 1), "aaaaa");
  EXPECT_EQ(RowText(graphics, 2), "        b       c");
}

TEST(TextPager, ReadsUtf8AndTakesOtherBytesAsCodePage437) {
  Graphics graphics;
  PageCount("\xc3\xa4 \x84\n", graphics);  // a-umlaut in UTF-8, then in code page 437
  // The test font draws code points below 256 as themselves: U+00E4 either way.
  EXPECT_EQ(RowText(graphics, 0), "\xe4 \xe4");
}

TEST(PagedFileText, GivesTheFilesBytesOrTheLineThatSaysItCannotBeOpened) {
  const ScratchFolder folder("pager");
  const std::string bytes = std::string("one\r\ntwo \x84\0three", 16);
  EXPECT_EQ(PagedFileText(folder.Write("help.txt", bytes)), bytes);
  const std::string absent = folder.Path("absent.txt");
  EXPECT_EQ(PagedFileText(absent), "cannot open " + absent + ": No such file or directory\n");
#ifndef __EMSCRIPTEN__
  // A FIFO without a writer would hold the pager up for ever. (The page's
  // file system in memory makes no FIFOs: there the name is an empty file.)
  const std::string fifo = folder.Path("help.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(PagedFileText(fifo), "cannot open " + fifo + ": it is a FIFO, not a file\n");
#endif
  // A folder has no text.
  EXPECT_EQ(PagedFileText(folder.Path("")),
            "cannot open " + folder.Path("") + ": it is a folder, not a file\n");
}

TEST(PagedFileOfCommand, GivesTheNameOfThePagerCommandBack) {
  struct Case {
    std::string command;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"more -e -- 'help.txt'", "help.txt"},
      {"more -e -- 'my help.txt'", "my help.txt"},
      {"more -e -- 'it'\\''s.txt'", "it's.txt"},
      {"more -e -- '$(x);`y`'", "$(x);`y`"},
      {"more -e -- ''", ""},
      {"ls", std::nullopt},
      {"more -e -- 'open", std::nullopt},
      {"more -e -- 'a' b", std::nullopt},
      {"more -- 'a'", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PagedFileOfCommand(c.command), c.name) << c.command;
}

TEST(PageInsteadOfCommand, PagesTheFileOfThePagerCommandAndRefusesAnyOther) {
  static const BitmapFont font = CodeFont();
  const ScratchFolder folder("pager");
  const std::string name = folder.Write("help.txt", NumberedLines(40));
  Graphics graphics;
  graphics.ClearScreen();
  int keys = 0;
  const PagerHost host{[&] {
    ++keys;
    return ' ';
  }};
  PageInsteadOfCommand("more -e -- '" + name + "'", font, graphics, host, "no interpreter");
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(RowText(graphics, 28), "line 40");

  // A file that cannot be opened is paged as the line that says so.
  graphics.ClearScreen();
  PageInsteadOfCommand("more -e -- '" + folder.Path("absent.txt") + "'", font, graphics, host,
                       "no interpreter");
  EXPECT_EQ(RowText(graphics, 0).substr(0, 12), "cannot open ");

  // Any other command is refused with the front end's message, nothing drawn.
  graphics.ClearScreen();
  const Framebuffer cleared = graphics.pixels();
  for (const std::string command : {"ls", "more -e -- 'open", ""}) {
    try {
      PageInsteadOfCommand(command, font, graphics, host, "cannot run " + command);
      ADD_FAILURE() << "not refused: " << command;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code(), kInvalidArgument) << command;
      EXPECT_EQ(std::string(error.what()), "cannot run " + command);
    }
  }
  EXPECT_TRUE(SameFrame(graphics.pixels(), cleared));
  EXPECT_EQ(keys, 1);
}

}  // namespace
}  // namespace ebsim
