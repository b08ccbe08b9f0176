#include <gtest/gtest.h>

#include <string>

#include "core/text/stroke_font.h"
#include "support/golden.h"

namespace ebsim {
namespace {

// One character of each glyph, in the order of the glyph table.
const std::string kOneOfEachGlyph =
    "ABCDEeFGHIJKLMNOPQRSTUVWXYZ\x80\xA5"
    "1234567890.:?,\\+/-=#*><";

// Every character that has a glyph, small letters and second codes included.
const std::string kEveryCharacter =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz \x80\x87\xA5\xA4 "
    "0123456789 .:?,\\+/-=#*><";

void Write(Graphics& graphics, float x, float y, float width, float height, int colour,
           const std::string& text) {
  DrawText(graphics, x, y, width, height, PaletteIndexOf(colour), text, "DD");
}

// Every glyph at 6 x 10 (the legend's size), 12 x 20 and 24 x 40, plus every
// character at 6 x 10 and the small sizes of the plot labels.
TEST(GlyphSheet, EveryGlyphAtThreeSizes) {
  Graphics graphics;
  graphics.SetScreenMode(12);
  graphics.ClearScreen();
  Write(graphics, 4, 6, 6, 10, 14, kEveryCharacter);
  Write(graphics, 4, 24, 6, 10, 15, kOneOfEachGlyph);
  Write(graphics, 4, 40, 8, 8, 8, kOneOfEachGlyph);
  Write(graphics, 4, 54, 6, 6, 8, kOneOfEachGlyph);
  Write(graphics, 8, 76, 12, 20, 15, kOneOfEachGlyph);
  Write(graphics, 8, 118, 24, 40, 15, kOneOfEachGlyph.substr(0, 26));
  Write(graphics, 8, 178, 24, 40, 15, kOneOfEachGlyph.substr(26));
  // The tilde and the cedilla reach outside the cell; the period's dot grows with it.
  Write(graphics, 8, 250, 48, 80, 11, "\xA5\x80 . :e0O8");
  ExpectMatchesGolden(graphics.pixels(), "glyph_sheet");
}

}  // namespace
}  // namespace ebsim
