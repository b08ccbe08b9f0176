#include "core/toolkit/buttons.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/stroke_font.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

constexpr int kBackground = 5;  // a colour no button uses

// A screen filled with kBackground, whole screen as viewport, no world window.
Graphics FreshScreen() {
  Graphics graphics;
  graphics.SetScreenMode(12);
  graphics.ClearScreen();
  graphics.FillBox(0, 0, 639, 479, PaletteIndexOf(kBackground));
  return graphics;
}

// The box alone: face and edges, nothing else.
Graphics BlankButton(bool pressed, float x, float y, float width, float height) {
  Graphics graphics = FreshScreen();
  if (pressed) {
    DrawButtonDown(graphics, x, y, width, height, "", PaletteIndex::kBlack);
  } else {
    DrawButtonUp(graphics, x, y, width, height, "", PaletteIndex::kBlack);
  }
  return graphics;
}

struct Corners {
  int topLeft, topRight, bottomLeft, bottomRight;
};

Corners CornersOf(const Graphics& g, int left, int top, int right, int bottom) {
  return {g.At(left, top), g.At(right, top), g.At(left, bottom), g.At(right, bottom)};
}

TEST(Buttons, RaisedButtonHasOneWhiteCornerTopLeft) {
  Graphics graphics = FreshScreen();
  DrawButtonUp(graphics, 522, 215, 45, 15, "R1", PaletteIndex::kBlack);
  const Corners corners = CornersOf(graphics, 522, 215, 567, 230);
  EXPECT_EQ(corners.topLeft, 15);
  EXPECT_EQ(corners.topRight, 0);
  EXPECT_EQ(corners.bottomLeft, 0);
  EXPECT_EQ(corners.bottomRight, 0);
  for (int y = 216; y <= 229; ++y) {
    EXPECT_EQ(graphics.At(522, y), 15) << y;
    EXPECT_EQ(graphics.At(567, y), 0) << y;
  }
  for (int x = 523; x <= 566; ++x) {
    EXPECT_EQ(graphics.At(x, 215), 15) << x;
    EXPECT_EQ(graphics.At(x, 230), 0) << x;
  }
}

TEST(Buttons, PressedButtonHasOneWhiteCornerBottomRight) {
  Graphics graphics = FreshScreen();
  DrawButtonDown(graphics, 522, 215, 45, 15, "R1", PaletteIndex::kRed);
  const Corners corners = CornersOf(graphics, 522, 215, 567, 230);
  EXPECT_EQ(corners.topLeft, 0);
  EXPECT_EQ(corners.topRight, 0);
  EXPECT_EQ(corners.bottomLeft, 0);
  EXPECT_EQ(corners.bottomRight, 15);
  for (int y = 216; y <= 229; ++y) {
    EXPECT_EQ(graphics.At(522, y), 0) << y;
    EXPECT_EQ(graphics.At(567, y), 15) << y;
  }
  for (int x = 523; x <= 566; ++x) {
    EXPECT_EQ(graphics.At(x, 215), 0) << x;
    EXPECT_EQ(graphics.At(x, 230), 15) << x;
  }
}

TEST(Buttons, BoxCoversWidthPlusOneByHeightPlusOnePixels) {
  for (const bool pressed : {false, true}) {
    const Graphics graphics = BlankButton(pressed, 522, 215, 45, 15);
    int covered = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inBox = x >= 522 && x <= 567 && y >= 215 && y <= 230;
        if (graphics.At(x, y) != kBackground) ++covered;
        if (!inBox) {
          ASSERT_EQ(graphics.At(x, y), kBackground) << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(covered, 46 * 16);
    for (int y = 216; y <= 229; ++y) {
      for (int x = 523; x <= 566; ++x) ASSERT_EQ(graphics.At(x, y), 7) << x << ", " << y;
    }
  }
}

struct CaptionCase {
  const char* what;
  bool pressed;
  float x, y, width, height;
  const char* label;
  float captionX, captionY, charWidth, charHeight;
};

// The caption is exactly the text drawn on the blank box at the tabled cell.
TEST(Buttons, CaptionIsCentredInItsCells) {
  const float third = static_cast<float>(10.0L / 3);
  const CaptionCase cases[] = {
      {"two letters raised", false, 522, 215, 45, 15, "R1", 533.25f, 217.25f, 11.25f, 10.5f},
      {"two letters pressed", true, 522, 215, 45, 15, "R1", 534.25f, 218.25f, 11.25f, 10.5f},
      {"palette digit raised", false, 530, 323, 10, 8, "1", 530 + third, 324.2f, third, 5.6f},
      {"palette digit pressed", true, 530, 323, 10, 8, "1", 531 + third, 325.2f, third, 5.6f},
      {"wide bar", false, 522, 287, 93, 10, "Period", 522 + 93.0f / 8, 288.5f, 93.0f / 8, 7},
  };
  for (const CaptionCase& c : cases) {
    Graphics graphics = FreshScreen();
    if (c.pressed) {
      DrawButtonDown(graphics, c.x, c.y, c.width, c.height, c.label, PaletteIndex::kBlue);
    } else {
      DrawButtonUp(graphics, c.x, c.y, c.width, c.height, c.label, PaletteIndex::kBlue);
    }
    Graphics expected = BlankButton(c.pressed, c.x, c.y, c.width, c.height);
    float charWidth = c.charWidth;
    DrawText(expected, c.captionX, c.captionY, charWidth, c.charHeight, PaletteIndex::kBlue,
             c.label, "DD");
    EXPECT_TRUE(SameFrame(graphics.pixels(), expected.pixels())) << c.what;
    EXPECT_FALSE(
        SameFrame(graphics.pixels(), BlankButton(c.pressed, c.x, c.y, c.width, c.height).pixels()))
        << c.what;
  }
}

TEST(Buttons, EmptyCaptionDrawsOnlyTheBox) {
  Graphics graphics = FreshScreen();
  DrawButtonUp(graphics, 570, 300, 45, 15, "", PaletteIndex::kBlack);
  for (int y = 301; y <= 314; ++y) {
    for (int x = 571; x <= 614; ++x) ASSERT_EQ(graphics.At(x, y), 7) << x << ", " << y;
  }
}

TEST(Buttons, RedrawingInTheOtherLookLeavesNothingOfTheFirst) {
  Graphics graphics = FreshScreen();
  DrawButtonUp(graphics, 522, 215, 45, 15, "WIDE", PaletteIndex::kBlack);
  DrawButtonDown(graphics, 522, 215, 45, 15, "R1", PaletteIndex::kRed);
  Graphics fresh = FreshScreen();
  DrawButtonDown(fresh, 522, 215, 45, 15, "R1", PaletteIndex::kRed);
  EXPECT_TRUE(SameFrame(graphics.pixels(), fresh.pixels()));
  DrawButtonUp(graphics, 522, 215, 45, 15, "R1", PaletteIndex::kBlack);
  fresh = FreshScreen();
  DrawButtonUp(fresh, 522, 215, 45, 15, "R1", PaletteIndex::kBlack);
  EXPECT_TRUE(SameFrame(graphics.pixels(), fresh.pixels()));
}

}  // namespace
}  // namespace ebsim
