#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "services/png_file.h"
#include "support/file_bytes.h"
#include "support/same_frame.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

// A surface that uses every palette index in runs and single pixels, at odd
// and even columns.
[[nodiscard]] Framebuffer Pattern() {
  Framebuffer pixels{};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x * 7 + y * 3 + x / 13 + (x * y) % 5) % 16);
  return pixels;
}

[[nodiscard]] std::vector<std::uint8_t> FileBytes(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

struct Chunk {
  std::string kind;
  std::vector<std::uint8_t> body;
};

// A PNG file's chunks in their order.
[[nodiscard]] std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& png) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                               (std::size_t{png[at + 2]} << 8) | png[at + 3];
    const std::string kind(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const auto body = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
    chunks.push_back({kind, {body, body + static_cast<std::ptrdiff_t>(length)}});
    at += 12 + length;
  }
  return chunks;
}

[[nodiscard]] std::map<std::string, std::vector<std::uint8_t>> ChunksByKind(
    const std::vector<std::uint8_t>& png) {
  std::map<std::string, std::vector<std::uint8_t>> byKind;
  for (const Chunk& chunk : Chunks(png)) byKind[chunk.kind] = chunk.body;
  return byKind;
}

TEST(IndexedPng, ReadsBackAsTheSurface) {
  ScratchFolder folder("indexed-png");
  const Framebuffer pixels = Pattern();
  WriteBytes(folder.Path("page.png"), IndexedPng(pixels));
  std::string why;
  const auto back = ReadPng(folder.Path("page.png"), &why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_TRUE(SameFrame(*back, pixels));
}

// The screenshot file and the page's picture are one encoding.
TEST(IndexedPng, IsTheFileWritePngWrites) {
  ScratchFolder folder("indexed-png");
  const Framebuffer pixels = Pattern();
  WritePng(pixels, folder.Path("screenshot.png"));
  EXPECT_TRUE(FileBytes(folder.Path("screenshot.png")) == IndexedPng(pixels));
}

TEST(IndexedPng, IsAFourBitIndexedPictureOfThePalette) {
  const std::vector<std::uint8_t> png = IndexedPng(Pattern());
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
  std::vector<std::string> kinds;
  for (const Chunk& chunk : Chunks(png)) kinds.push_back(chunk.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"IHDR", "sRGB", "PLTE", "IDAT", "IEND"}));
  const auto chunks = ChunksByKind(png);
  // Width, height, then bit depth 4, colour type 3 (indexed), no interlace.
  EXPECT_EQ(chunks.at("IHDR"),
            (std::vector<std::uint8_t>{0, 0, 2, 128, 0, 0, 1, 224, 4, 3, 0, 0, 0}));
  EXPECT_EQ(chunks.at("sRGB"), std::vector<std::uint8_t>{0});
  std::vector<std::uint8_t> palette;
  for (const Rgb& entry : kPalette) palette.insert(palette.end(), {entry.r, entry.g, entry.b});
  EXPECT_EQ(chunks.at("PLTE"), palette);
  EXPECT_TRUE(chunks.at("IEND").empty());
}

// Deflated, a screen of stripes takes under 2 KB; in stored blocks
// the image data is the rows as they are (480 rows of a filter byte and 320
// bytes) in three blocks of 5 bytes' head, behind the zlib header and before
// the Adler-32 check.
TEST(IndexedPng, ImageDataIsDeflatedWhereZlibIsThere) {
  Framebuffer stripes{};
  for (std::size_t i = 0; i < stripes.size(); ++i)
    stripes[i] = static_cast<std::uint8_t>(i / kScreenWidth % 16);
  const std::vector<std::uint8_t> idat = ChunksByKind(IndexedPng(stripes)).at("IDAT");
  ASSERT_GE(idat.size(), 3u);
  EXPECT_EQ(idat[0] & 0x0f, 8) << "deflate";
  EXPECT_EQ(((idat[0] << 8) | idat[1]) % 31, 0) << "the zlib header's check";
  if (kPngDeflated) {
    EXPECT_NE(idat[2] & 6, 0) << "a compressed first block";
    EXPECT_LT(idat.size(), 2000u);
  } else {
    EXPECT_EQ(idat[2] & 6, 0) << "a stored first block";
    EXPECT_EQ(idat.size(), 2u + 3 * 5 + 480 * 321 + 4);
  }
}

TEST(IndexedPng, ShowsAnIndexAsTheScreenDoes) {
  // The screen shows the low four bits of a surface byte.
  Framebuffer pixels{};
  pixels[1] = 0x13;
  pixels[642] = 0xff;
  ScratchFolder folder("indexed-png");
  WriteBytes(folder.Path("page.png"), IndexedPng(pixels));
  const auto back = ReadPng(folder.Path("page.png"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[1], 3);
  EXPECT_EQ((*back)[642], 15);
  EXPECT_EQ((*back)[0], 0);
}

}  // namespace
}  // namespace ebsim
