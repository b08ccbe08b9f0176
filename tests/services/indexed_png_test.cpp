#include "services/indexed_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "services/png_file.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace ebsim {
namespace {

// A surface that uses every palette index in runs and single pixels, at odd
// and even columns.
[[nodiscard]] Framebuffer Pattern() {
  Framebuffer pixels{};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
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

// The bodies of a PNG file's chunks by kind (the last of each kind).
[[nodiscard]] std::map<std::string, std::vector<std::uint8_t>> Chunks(
    const std::vector<std::uint8_t>& png) {
  std::map<std::string, std::vector<std::uint8_t>> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                               (std::size_t{png[at + 2]} << 8) | png[at + 3];
    const std::string kind(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const auto body = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
    chunks[kind].assign(body, body + static_cast<std::ptrdiff_t>(length));
    at += 12 + length;
  }
  return chunks;
}

TEST(IndexedPng, ReadsBackAsTheSurface) {
  ScratchFolder folder("indexed-png");
  const Framebuffer pixels = Pattern();
  WriteBytes(folder.Path("page.png"), IndexedPng(pixels));
  std::string why;
  const auto back = ReadPng(folder.Path("page.png"), &why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_TRUE(*back == pixels);
}

TEST(IndexedPng, HasThePaletteAndKindOfTheScreenshot) {
  ScratchFolder folder("indexed-png");
  const Framebuffer pixels = Pattern();
  WritePng(pixels, folder.Path("screenshot.png"));
  const auto screenshot = Chunks(FileBytes(folder.Path("screenshot.png")));
  const auto page = Chunks(IndexedPng(pixels));
  ASSERT_EQ(page.count("PLTE"), 1u);
  ASSERT_EQ(screenshot.count("PLTE"), 1u);
  EXPECT_EQ(page.at("PLTE"), screenshot.at("PLTE"));
  ASSERT_EQ(page.at("IHDR").size(), 13u);
  // Width, height, then bit depth 4, colour type 3 (indexed), no interlace.
  EXPECT_EQ(page.at("IHDR"),
            (std::vector<std::uint8_t>{0, 0, 2, 128, 0, 0, 1, 224, 4, 3, 0, 0, 0}));
  EXPECT_EQ(page.at("IHDR")[9], screenshot.at("IHDR")[9]);
  EXPECT_EQ(page.count("IEND"), 1u);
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
