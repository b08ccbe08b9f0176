#include "core/raster/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/program_error.h"
#include "services/console/console_font.h"

namespace ebsim {
namespace {

constexpr int kHeight = 4;

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// A PSF1 font of 256 glyphs of 4 rows; glyph g has every row g. Glyph 65 is
// "A" and also U+0391; glyph 66 is "B", with a sequence "B" + U+0301 after it;
// glyph 63 is "?".
std::vector<std::uint8_t> Psf1Font() {
  std::vector<std::uint8_t> out = {0x36, 0x04, 0x02, kHeight};
  for (int glyph = 0; glyph < 256; ++glyph)
    for (int row = 0; row < kHeight; ++row) out.push_back(static_cast<std::uint8_t>(glyph));
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph == 65) {
      PutU16(out, 'A');
      PutU16(out, 0x0391);
    } else if (glyph == 66) {
      PutU16(out, 'B');
      PutU16(out, 0xFFFE);
      PutU16(out, 'C');  // part of a sequence: not a code point of this glyph
      PutU16(out, 0x0301);
    } else if (glyph == 63) {
      PutU16(out, '?');
    }
    PutU16(out, 0xFFFF);
  }
  return out;
}

// A PSF2 font of 3 glyphs of 4 rows: glyph 0 for U+00E9 (two UTF-8 bytes),
// glyph 1 for U+2500 (three bytes), glyph 2 for U+FFFD.
std::vector<std::uint8_t> Psf2Font() {
  std::vector<std::uint8_t> out;
  PutU32(out, 0x864AB572);
  PutU32(out, 0);        // version
  PutU32(out, 32);       // header size
  PutU32(out, 1);        // flags: Unicode table
  PutU32(out, 3);        // glyphs
  PutU32(out, kHeight);  // bytes per glyph
  PutU32(out, kHeight);  // height
  PutU32(out, 8);        // width
  for (int glyph = 0; glyph < 3; ++glyph)
    for (int row = 0; row < kHeight; ++row) out.push_back(static_cast<std::uint8_t>(0x10 + glyph));
  const std::vector<std::uint8_t> table = {0xC3, 0xA9, 0xFF, 0xE2, 0x94, 0x80,
                                           0xFF, 0xEF, 0xBF, 0xBD, 0xFF};
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

BitmapFont Parsed(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  std::optional<BitmapFont> font = ParsePsf(bytes, why);
  EXPECT_TRUE(font.has_value()) << why;
  return font ? std::move(*font) : BitmapFont(kHeight, std::vector<std::uint8_t>(kHeight), {});
}

TEST(ParsePsf, ReadsVersionOneGlyphsAndTheirCodePoints) {
  const BitmapFont font = Parsed(Psf1Font());
  EXPECT_EQ(font.height_px(), kHeight);
  EXPECT_EQ(font.glyphCount(), 256);
  EXPECT_EQ(font.Glyph(U'A')[0], 65);
  EXPECT_EQ(font.Glyph(U'\u0391')[kHeight - 1], 65);
  EXPECT_EQ(font.Glyph(U'B')[0], 66);
  EXPECT_FALSE(font.Covers(U'C')) << "a code point of a sequence is no glyph of its own";
}

TEST(ParsePsf, ReadsVersionTwoWithUtf8Table) {
  const BitmapFont font = Parsed(Psf2Font());
  EXPECT_EQ(font.glyphCount(), 3);
  EXPECT_EQ(font.Glyph(U'\u00E9')[0], 0x10);
  EXPECT_EQ(font.Glyph(U'\u2500')[0], 0x11);
  EXPECT_EQ(font.Glyph(U'\uFFFD')[0], 0x12);
}

TEST(ParsePsf, RefusesDamagedFonts) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"other magic", {0x37, 0x04, 0x02, 16}});
  std::vector<std::uint8_t> noTable = Psf1Font();
  noTable[2] = 0x00;
  cases.push_back({"no Unicode table", noTable});
  std::vector<std::uint8_t> zeroHeight = Psf1Font();
  zeroHeight[3] = 0;
  cases.push_back({"zero height", zeroHeight});
  std::vector<std::uint8_t> cutGlyphs = Psf1Font();
  cutGlyphs.resize(4 + 100);
  cases.push_back({"glyphs cut short", cutGlyphs});
  std::vector<std::uint8_t> cutTable = Psf1Font();
  cutTable.resize(cutTable.size() - 3);
  cases.push_back({"table cut short", cutTable});
  std::vector<std::uint8_t> wide = Psf2Font();
  wide[28] = 16;
  cases.push_back({"16 pixels wide", wide});
  std::vector<std::uint8_t> hugeCount = Psf2Font();
  hugeCount[19] = 0x7F;
  cases.push_back({"more glyphs than bytes", hugeCount});
  std::vector<std::uint8_t> badUtf8 = Psf2Font();
  badUtf8[32 + 3 * kHeight + 1] = 0x41;  // continuation byte replaced
  cases.push_back({"malformed UTF-8", badUtf8});
  std::vector<std::uint8_t> headerInside = Psf2Font();
  headerInside[8] = 8;
  cases.push_back({"header size below the header", headerInside});
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParsePsf(c.bytes, why).has_value()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(BitmapFontGlyph, MissingCodePointsFallBackToBlocksThenReplacement) {
  const BitmapFont font = Parsed(Psf1Font());
  const std::uint8_t* upperHalf = font.Glyph(U'\u2580');
  EXPECT_EQ(upperHalf[0], 0xFF);
  EXPECT_EQ(upperHalf[kHeight / 2 - 1], 0xFF);
  EXPECT_EQ(upperHalf[kHeight / 2], 0x00);
  const std::uint8_t* darkShade = font.Glyph(U'\u2593');
  EXPECT_EQ(darkShade[0], 0xDD);
  EXPECT_EQ(darkShade[1], 0x77);
  EXPECT_EQ(font.Glyph(U'\u4E00')[0], 63) << "no U+FFFD in this font: the question mark";
  EXPECT_EQ(Parsed(Psf2Font()).Glyph(U'x')[0], 0x12) << "the font's replacement glyph";
  const BitmapFont bare(kHeight, std::vector<std::uint8_t>(kHeight, 0xAB), {});
  EXPECT_EQ(bare.Glyph(U'x')[0], 0) << "nothing to fall back to: blank";
}

TEST(ConsoleFont, IsEightBySixteenAndCoversCodePage437) {
  const BitmapFont font = LoadConsoleFont();
  EXPECT_EQ(font.height_px(), 16);
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(font.Covers(c)) << static_cast<unsigned>(c);
  // A sample of the upper half of code page 437: accents, box drawing, Greek, signs.
  for (const char32_t c :
       {U'\u00C7', U'\u00E5', U'\u00A3', U'\u2502', U'\u2554', U'\u256C', U'\u03B1', U'\u03A3',
        U'\u03C0', U'\u221E', U'\u2248', U'\u00B0', U'\u207F', U'\u00B2', U'\u25A0'}) {
    EXPECT_TRUE(font.Covers(c)) << std::hex << static_cast<unsigned>(c);
  }
  const std::uint8_t* a = font.Glyph(U'A');
  int inked = 0;
  for (int row = 0; row < 16; ++row) inked += a[row] != 0;
  EXPECT_GT(inked, 5);
}

TEST(LoadBitmapFont, MissingFileIsErrorFiftyThree) {
  try {
    (void)LoadBitmapFont("/nonexistent/font.psf.gz");
    FAIL() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kFileNotFound);
  }
}

}  // namespace
}  // namespace ebsim
