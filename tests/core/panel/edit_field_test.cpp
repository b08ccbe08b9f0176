#include "core/panel/edit_field.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program_error.h"
#include "core/text/stroke_font.h"
#include "fake_platform.h"
#include "panel_fixture.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

using panel_test::CountColour;
using panel_test::FakePlatform;

constexpr FieldBox kR1Field{535, 443, 36, 14};
constexpr float kSlot = 6;       // 36 / (4 + 2)
constexpr int kCursorRow = 457;  // 443 + 13.86

// The field after the keys of `script`: stops where EditField waits for more.
struct EditOutcome {
  Graphics graphics;
  std::string text;
  bool ended = false;  // Enter returned
};

EditOutcome Edit(const std::string& script, const FieldBox& box = kR1Field) {
  EditOutcome out;
  out.graphics.SetScreenMode(12);
  out.graphics.ClearScreen();
  FakePlatform platform(FakePlatform::Keys(script));
  try {
    // What is typed so far stays seen when the keys end before the Enter.
    out.text = EditField(out.graphics, platform, box, 4, PaletteIndex::kRed, PaletteIndex::kBlack,
                         [&](const std::string& typed) { out.text = typed; });
    out.ended = true;
  } catch (const ScriptEnded&) {
  }
  return out;
}

// The picture a field should show: `visible` in slots 1 on and, unless
// cursorSlot is 0, the cursor under that slot.
Graphics Expected(const std::string& visible, int cursorSlot, const FieldBox& box = kR1Field) {
  Graphics g;
  g.SetScreenMode(12);
  g.ClearScreen();
  float width = kSlot;
  DrawText(g, box.x + kSlot, static_cast<float>(box.y + 0.125L * box.height), width,
           static_cast<float>(0.75L * box.height), PaletteIndex::kRed, visible, "DD");
  if (cursorSlot > 0) {
    const float y = static_cast<float>(box.y + static_cast<long double>(0.99) * box.height);
    g.DrawLine(box.x + static_cast<float>(cursorSlot) * kSlot, y,
               box.x + static_cast<float>(cursorSlot + 1) * kSlot, y, PaletteIndex::kRed);
  }
  return g;
}

struct EditCase {
  const char* keys;
  const char* shown;
  int cursorSlot;  // 0: no cursor
};

TEST(EditField, EchoesScrollsAndMovesTheCursorThroughItsSlots) {
  const EditCase cases[] = {
      {"", "", 1},
      {"1", "1", 2},
      {"12", "12", 3},
      {"123", "123", 4},
      {"1234", "1234", 4},
      {"12345", "2345", 4},
      {"12345\b", "1234", 4},
      {"12345\b\b", "123", 4},
      {"\b", "", 1},
      {"\b\b1", "1", 2},
      {"12\b", "1", 2},
      {"1 2", "1 2", 4},
      {"-.5e", "-.5e", 4},
      {"abcdefgh\b\b\b", "bcde", 4},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
    const EditOutcome out = Edit(c.keys);
    EXPECT_FALSE(out.ended);
    EXPECT_TRUE(SameFrame(out.graphics.pixels(), Expected(c.shown, c.cursorSlot).pixels()));
  }
}

struct EnterCase {
  std::string keys;
  std::string text;
  const char* shown;
};

TEST(EditField, EnterReturnsEverythingTypedAndErasesTheCursor) {
  const EnterCase cases[] = {
      {"\r", "", ""},
      {"12\r", "12", "12"},
      {"1234\r", "1234", "1234"},
      {"12345\b\r", "1234", "1234"},
      {"\b\r", "", ""},
      {"abc\r", "abc", "abc"},
      {"1\x1b"
       "2\r",
       "1\x1b"
       "2",
       "1\x1b"
       "2"},
      {std::string("7\0"
                   "8\r",
                   4),
       std::string("7\0"
                   "8",
                   3),
       "7"},
  };
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.text);
    const EditOutcome out = Edit(c.keys);
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.text, c.text);
    if (c.text.find('\0') == std::string::npos) {
      EXPECT_TRUE(SameFrame(out.graphics.pixels(), Expected(c.shown, 0).pixels()));
    }
  }
}

TEST(EditField, SixCharactersThenEnterEraseAnUnderlineRightOfTheBox) {
  Graphics g;
  g.SetScreenMode(12);
  g.ClearScreen();
  g.FillBox(572, 450, 600, 460,
            PaletteIndex::kLightBlue);  // beyond the box, to see the erasing underline
  FakePlatform platform(FakePlatform::Keys("123456\r"));
  const std::string text =
      EditField(g, platform, kR1Field, 4, PaletteIndex::kRed, PaletteIndex::kBlack);
  EXPECT_EQ(text, "123456");
  // Slot 7 spans 535 + 42 to 535 + 48.
  EXPECT_EQ(CountColour(g, 577, kCursorRow, 583, kCursorRow, 0), 7);
  EXPECT_EQ(g.At(576, kCursorRow), 9);
  EXPECT_EQ(g.At(584, kCursorRow), 9);
  EXPECT_EQ(CountColour(g, 535, kCursorRow, 571, kCursorRow, 4), 0) << "cursor under slot 4 erased";
  EXPECT_GT(CountColour(g, 541, 445, 565, 455, 4), 0) << "3456 stays drawn";
}

TEST(EditField, FirstCursorUnderlinesSlotOneAtTheBottomOfTheBox) {
  const EditOutcome out = Edit("");
  const Graphics& g = out.graphics;
  EXPECT_EQ(CountColour(g, 541, kCursorRow, 547, kCursorRow, 4), 7);
  EXPECT_EQ(g.At(540, kCursorRow), 0);
  EXPECT_EQ(g.At(548, kCursorRow), 0);
  EXPECT_EQ(CountColour(g, 0, 0, 639, 479, 4), 7) << "nothing else drawn";
}

TEST(EditField, TypedTextStandsInTheCellsBelowTheTopMarginAndAboveTheCursor) {
  const EditOutcome out = Edit("8888");
  const Graphics& g = out.graphics;
  // Cells run from y 444.75 to 455.25 and from x 541 to 565.
  EXPECT_EQ(CountColour(g, 0, 0, 639, 444, 4), 0);
  EXPECT_EQ(CountColour(g, 0, 456, 639, 456, 4), 0);
  EXPECT_EQ(CountColour(g, 0, 445, 540, 455, 4), 0);
  EXPECT_EQ(CountColour(g, 566, 445, 639, 455, 4), 0);
  EXPECT_GT(CountColour(g, 541, 445, 565, 455, 4), 0);
}

// A slot width under 4 becomes 4 at the first drawn character, and the
// underlines follow it from then on.
TEST(EditField, NarrowSlotsWidenToFourAndTheCursorFollows) {
  const FieldBox narrow{100, 100, 12, 14};  // slot width 2
  const EditOutcome out = Edit("1", narrow);
  const Graphics& g = out.graphics;
  const int row = 114;
  EXPECT_EQ(CountColour(g, 108, row, 112, row, 4), 5) << "slot 2 at the widened width";
  EXPECT_EQ(g.At(104, row), 0) << "slot 1 erased at the widened width";
  EXPECT_EQ(g.At(113, row), 0);
}

// A comma typed where the decimal point goes is read as one; everything the
// conversion refused before it still refuses, and a point that came first
// keeps its meaning.
TEST(EnteredNumber, TakesACommaAsTheDecimalPoint) {
  struct Case {
    const char* typed;
    float expected;
  };
  const Case cases[] = {
      {"0,2", 0.2f},     {"1,5e3", 1500.0f}, {"-0,25", -0.25f}, {",5", 0.5f},    {" 2,75", 2.75f},
      {"1,5D2", 150.0f}, {"3,", 3.0f},       {"0.2", 0.2f},     {"1,2,3", 1.2f}, {"1.5,3", 1.5f},
      {"12", 12.0f},     {",", 0.0f},        {"", 0.0f},        {"x,5", 0.0f},   {"1e,5", 0.0f},
      {"&H1,2", 1.0f},   {"1,5e", 0.0f},     {"--0,2", 0.0f},   {"0;2", 0.0f},   {"1 ,5", 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EnteredNumber(c.typed), c.expected) << '"' << c.typed << '"';
}

}  // namespace
}  // namespace ebsim
