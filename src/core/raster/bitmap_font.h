#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/raster/graphics.h"

namespace ebsim {

// The console's grid of character cells: 80 x 30 cells of 8 x 16 pixels, the
// whole 640 x 480 screen.
inline constexpr int kConsoleColumns = 80;
inline constexpr int kConsoleRows = 30;
inline constexpr int kConsoleCellHeight_px = 16;

// A console bitmap font of 8-pixel-wide glyphs: one byte per glyph row, the
// leftmost pixel in the high bit, with the Unicode table that maps code points
// to glyph numbers.
class BitmapFont {
 public:
  static constexpr int kWidth_px = 8;

  BitmapFont(int height_px, std::vector<std::uint8_t> rows,
             std::unordered_map<char32_t, int> glyphOf);

  [[nodiscard]] int height_px() const { return height_px_; }
  [[nodiscard]] int glyphCount() const { return static_cast<int>(rows_.size()) / height_px_; }
  // Whether the font itself has a glyph for the code point (no fallback).
  [[nodiscard]] bool Covers(char32_t codePoint) const;
  // The rows of the glyph for a code point, height_px() bytes. A code point
  // the font lacks falls back to a built-in block element (the font packages
  // omit a few that code page 437 has), then to the font's replacement glyph
  // or "?", and at last to a blank glyph.
  [[nodiscard]] const std::uint8_t* Glyph(char32_t codePoint) const;

 private:
  [[nodiscard]] const std::uint8_t* RowsOf(int glyph) const;

  int height_px_;
  std::vector<std::uint8_t> rows_;
  std::unordered_map<char32_t, int> glyphOf_;
  std::vector<std::uint8_t> blank_;
  std::vector<std::vector<std::uint8_t>>
      blocks_;  // the built-in block elements, scaled to the height
};

// Draws the glyph of `codePoint` into the cell at `row`, `column` of the
// console grid (0 <= row < kConsoleRows, 0 <= column < kConsoleColumns), ink
// on paper; the rows of the cell below the font's height are paper.
void DrawConsoleCell(Framebuffer& pixels, const BitmapFont& font, int row, int column,
                     char32_t codePoint, std::uint8_t ink, std::uint8_t paper);

// Reads a PC Screen Font, version 1 or 2, from its uncompressed bytes. Only
// 8-pixel-wide fonts with a Unicode table are accepted; anything truncated or
// inconsistent gives nullopt and `error` says why.
[[nodiscard]] std::optional<BitmapFont> ParsePsf(const std::vector<std::uint8_t>& bytes,
                                                 std::string& error);

}  // namespace ebsim
