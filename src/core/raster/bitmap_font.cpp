#include "core/raster/bitmap_font.h"

#include <algorithm>
#include <utility>

#include "core/assertion.h"

namespace ebsim {
namespace {

// Block elements of code page 437 drawn from row patterns: the rows of the
// upper half alternate between upperEven and upperOdd, those of the lower half
// between lowerEven and lowerOdd.
struct BlockElement {
  char32_t codePoint;
  std::uint8_t upperEven, upperOdd, lowerEven, lowerOdd;
};

constexpr std::array<BlockElement, 8> kBlockElements = {{
    {U'\u2580', 0xFF, 0xFF, 0x00, 0x00},  // upper half block
    {U'\u2584', 0x00, 0x00, 0xFF, 0xFF},  // lower half block
    {U'\u2588', 0xFF, 0xFF, 0xFF, 0xFF},  // full block
    {U'\u258C', 0xF0, 0xF0, 0xF0, 0xF0},  // left half block
    {U'\u2590', 0x0F, 0x0F, 0x0F, 0x0F},  // right half block
    {U'\u2591', 0x22, 0x88, 0x22, 0x88},  // light shade
    {U'\u2592', 0xAA, 0x55, 0xAA, 0x55},  // medium shade
    {U'\u2593', 0xDD, 0x77, 0xDD, 0x77},  // dark shade
}};

constexpr std::array<char32_t, 2> kReplacements = {U'\uFFFD', U'?'};

std::vector<std::uint8_t> BlockRows(const BlockElement& block, int height_px) {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(height_px));
  for (int y = 0; y < height_px; ++y) {
    const bool upper = y < height_px / 2;
    const bool even = y % 2 == 0;
    rows[static_cast<std::size_t>(y)] = upper ? (even ? block.upperEven : block.upperOdd)
                                              : (even ? block.lowerEven : block.lowerOdd);
  }
  return rows;
}

// Little-endian unsigned integers read within bounds.
class ByteReader {
 public:
  explicit ByteReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  [[nodiscard]] bool Has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  [[nodiscard]] std::uint32_t U8(std::size_t offset) const { return bytes_[offset]; }
  [[nodiscard]] std::uint32_t U16(std::size_t offset) const {
    return U8(offset) | U8(offset + 1) << 8;
  }
  [[nodiscard]] std::uint32_t U32(std::size_t offset) const {
    return U16(offset) | U16(offset + 2) << 16;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

struct GlyphLayout {
  std::size_t glyphsOffset = 0;
  std::size_t glyphCount = 0;
  std::size_t height_px = 0;
  std::size_t tableOffset = 0;
};

constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr std::size_t kPsf2HeaderSize = 32;
constexpr std::uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr std::uint32_t kPsf1Has512Glyphs = 0x01;
constexpr std::uint32_t kPsf1HasTable = 0x06;
constexpr std::size_t kMaxHeight_px = 64;

// PSF1 table: per glyph 16-bit code points up to 0xFFFF; 0xFFFE starts the
// sequences (several code points drawn as one glyph), which are skipped.
bool ReadPsf1Table(const ByteReader& in, const GlyphLayout& layout, std::size_t end,
                   std::unordered_map<char32_t, int>& glyphOf) {
  std::size_t at = layout.tableOffset;
  for (std::size_t glyph = 0; glyph < layout.glyphCount; ++glyph) {
    bool inSequences = false;
    for (;;) {
      if (!in.Has(at, 2) || at + 2 > end) return false;
      const std::uint32_t value = in.U16(at);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequences = true;
      if (!inSequences) glyphOf.emplace(static_cast<char32_t>(value), static_cast<int>(glyph));
    }
  }
  return true;
}

// Decodes one UTF-8 code point at `at`; false on a malformed sequence.
bool DecodeUtf8(const ByteReader& in, std::size_t end, std::size_t& at, char32_t& codePoint) {
  const std::uint32_t lead = in.U8(at);
  int extra = 0;
  std::uint32_t value = 0;
  if (lead < 0x80) {
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07;
  } else {
    return false;
  }
  ++at;
  for (int k = 0; k < extra; ++k, ++at) {
    if (at >= end || (in.U8(at) & 0xC0) != 0x80) return false;
    value = value << 6 | (in.U8(at) & 0x3F);
  }
  codePoint = static_cast<char32_t>(value);
  return true;
}

// PSF2 table: per glyph UTF-8 code points ended by 0xFF; 0xFE starts the
// sequences, which are skipped.
bool ReadPsf2Table(const ByteReader& in, const GlyphLayout& layout, std::size_t end,
                   std::unordered_map<char32_t, int>& glyphOf) {
  std::size_t at = layout.tableOffset;
  for (std::size_t glyph = 0; glyph < layout.glyphCount; ++glyph) {
    bool inSequences = false;
    for (;;) {
      if (at >= end) return false;
      const std::uint32_t value = in.U8(at);
      if (value == 0xFF) {
        ++at;
        break;
      }
      if (value == 0xFE) {
        inSequences = true;
        ++at;
        continue;
      }
      char32_t codePoint = 0;
      if (!DecodeUtf8(in, end, at, codePoint)) return false;
      if (!inSequences) glyphOf.emplace(codePoint, static_cast<int>(glyph));
    }
  }
  return true;
}

std::optional<BitmapFont> Fail(std::string& error, const char* why) {
  error = why;
  return std::nullopt;
}

}  // namespace

BitmapFont::BitmapFont(int height_px, std::vector<std::uint8_t> rows,
                       std::unordered_map<char32_t, int> glyphOf)
    : height_px_(height_px),
      rows_(std::move(rows)),
      glyphOf_(std::move(glyphOf)),
      blank_(static_cast<std::size_t>(height_px), 0) {
  for (const BlockElement& block : kBlockElements) blocks_.push_back(BlockRows(block, height_px_));
}

bool BitmapFont::Covers(char32_t codePoint) const { return glyphOf_.count(codePoint) != 0; }

const std::uint8_t* BitmapFont::RowsOf(int glyph) const {
  return rows_.data() + static_cast<std::size_t>(glyph) * static_cast<std::size_t>(height_px_);
}

const std::uint8_t* BitmapFont::Glyph(char32_t codePoint) const {
  if (const auto found = glyphOf_.find(codePoint); found != glyphOf_.end())
    return RowsOf(found->second);
  for (std::size_t k = 0; k < kBlockElements.size(); ++k) {
    if (kBlockElements[k].codePoint == codePoint) return blocks_[k].data();
  }
  for (const char32_t replacement : kReplacements) {
    if (const auto found = glyphOf_.find(replacement); found != glyphOf_.end())
      return RowsOf(found->second);
  }
  return blank_.data();
}

std::optional<BitmapFont> ParsePsf(const std::vector<std::uint8_t>& bytes, std::string& error) {
  const ByteReader in(bytes);
  GlyphLayout layout;
  bool version2 = false;
  if (in.Has(0, 4) && in.U16(0) == 0x0436) {
    const std::uint32_t mode = in.U8(2);
    if ((mode & kPsf1HasTable) == 0) return Fail(error, "the font has no Unicode table");
    layout.glyphsOffset = 4;
    layout.glyphCount = (mode & kPsf1Has512Glyphs) != 0 ? 512 : 256;
    layout.height_px = in.U8(3);
  } else if (in.Has(0, kPsf2HeaderSize) && in.U32(0) == kPsf2Magic) {
    version2 = true;
    const std::uint32_t headerSize = in.U32(8), flags = in.U32(12), count = in.U32(16),
                        glyphBytes = in.U32(20), height = in.U32(24), width = in.U32(28);
    if ((flags & kPsf2HasUnicodeTable) == 0) return Fail(error, "the font has no Unicode table");
    if (width == 0 || width > 8) return Fail(error, "the font is not 8 pixels wide");
    if (glyphBytes != height) return Fail(error, "the glyph size does not match the height");
    if (headerSize < kPsf2HeaderSize || count == 0 || count > 65536)
      return Fail(error, "the font header is inconsistent");
    layout.glyphsOffset = headerSize;
    layout.glyphCount = count;
    layout.height_px = height;
  } else {
    return Fail(error, "not a PC Screen Font");
  }
  if (layout.height_px == 0 || layout.height_px > kMaxHeight_px)
    return Fail(error, "the glyph height is out of range");
  const std::size_t glyphBytesTotal = layout.glyphCount * layout.height_px;
  if (!in.Has(layout.glyphsOffset, glyphBytesTotal)) return Fail(error, "the glyphs are cut short");
  layout.tableOffset = layout.glyphsOffset + glyphBytesTotal;

  std::unordered_map<char32_t, int> glyphOf;
  const bool tableRead = version2 ? ReadPsf2Table(in, layout, bytes.size(), glyphOf)
                                  : ReadPsf1Table(in, layout, bytes.size(), glyphOf);
  if (!tableRead) return Fail(error, "the Unicode table is cut short or malformed");

  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(layout.glyphsOffset);
  std::vector<std::uint8_t> rows(first, first + static_cast<std::ptrdiff_t>(glyphBytesTotal));
  return BitmapFont(static_cast<int>(layout.height_px), std::move(rows), std::move(glyphOf));
}

void DrawConsoleCell(Framebuffer& pixels, const BitmapFont& font, int row, int column,
                     char32_t codePoint, std::uint8_t ink, std::uint8_t paper) {
  EBSIM_ASSERT(row >= 0 && row < kConsoleRows && column >= 0 && column < kConsoleColumns,
               "the cell lies on the console grid");
  const std::uint8_t* glyph = font.Glyph(codePoint);
  const int height = std::min(font.height_px(), kConsoleCellHeight_px);
  for (int y = 0; y < kConsoleCellHeight_px; ++y) {
    const std::uint8_t bits = y < height ? glyph[y] : 0;
    std::uint8_t* line = pixels.data() +
                         static_cast<std::size_t>(row * kConsoleCellHeight_px + y) * kScreenWidth +
                         static_cast<std::size_t>(column * BitmapFont::kWidth_px);
    for (int x = 0; x < BitmapFont::kWidth_px; ++x)
      line[x] = (bits & (0x80 >> x)) != 0 ? ink : paper;
  }
}

}  // namespace ebsim
