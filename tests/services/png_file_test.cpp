#include "services/png_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/program_error.h"
#include "support/same_frame.h"

namespace ebsim {
namespace {

[[nodiscard]] std::string TempPath(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(EBSIM_TEST_OUTPUT_DIR) / "png_file";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// Every palette index in a pattern that differs from row to row and column to column.
[[nodiscard]] std::unique_ptr<Framebuffer> Pattern() {
  auto pixels = std::make_unique<Framebuffer>();
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    const std::size_t x = i % kScreenWidth;
    const std::size_t y = i / kScreenWidth;
    (*pixels)[i] = static_cast<std::uint8_t>((x * 7 + y * 3 + x / 13) % 16);
  }
  return pixels;
}

struct PngHeader {
  unsigned bitDepth = 0;
  unsigned colourType = 0;
};

// Bit depth and colour type from the IHDR chunk, which follows the signature.
[[nodiscard]] PngHeader ReadHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char bytes[26] = {};
  file.read(bytes, sizeof bytes);
  return {static_cast<unsigned char>(bytes[24]), static_cast<unsigned char>(bytes[25])};
}

TEST(PngFile, RoundTripKeepsEveryPaletteIndex) {
  const auto pixels = Pattern();
  const std::string path = TempPath("round_trip.png");
  WritePng(*pixels, path);
  const auto back = ReadPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(SameFrame(*back, *pixels));
}

TEST(PngFile, WritesAFourBitPaletteImage) {
  const auto pixels = Pattern();
  const std::string path = TempPath("indexed.png");
  WritePng(*pixels, path);
  const PngHeader header = ReadHeader(path);
  EXPECT_EQ(header.colourType, 3U);  // palette
  EXPECT_EQ(header.bitDepth, 4U);
  // 16 colours at 4 bits a pixel: a patterned screen stays far below 1 byte a pixel.
  EXPECT_LT(std::filesystem::file_size(path), pixels->size() / 2 + 4096);
}

TEST(PngFile, UnwritablePathRaisesAnErrorAndLeavesNoFile) {
  const auto pixels = std::make_unique<Framebuffer>();
  const std::string path = TempPath("no_such_folder/frame.png");
  try {
    WritePng(*pixels, path);
    FAIL() << "no error for " << path;
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kPathOrWriteError);
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A new file gets the mode open(2) would give it, 0666 less the umask, and
// the umask is what it was.
TEST(PngFile, ANewFileGetsTheModeOfTheUmask) {
  const auto pixels = std::make_unique<Framebuffer>();
  const mode_t before = umask(022);
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}}) {
    const std::string path = TempPath("mode.png");
    std::filesystem::remove(path);
    umask(mask);
    WritePng(*pixels, path);
    const mode_t after = umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    EXPECT_EQ(after, mask) << std::oct << mask;
  }
  umask(before);
}

TEST(PngFile, PixelOutsideThePaletteIsRefused) {
  auto pixels = std::make_unique<Framebuffer>();
  (*pixels)[1234] = 16;
  const std::string path = TempPath("bad_index.png");
  std::filesystem::remove(path);
  try {
    WritePng(*pixels, path);
    FAIL() << "no error for a pixel of 16";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code(), kPathOrWriteError);
    EXPECT_NE(std::string(error.what()).find("not a palette index"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PngFile, ReadGivesNothingForFilesThatAreNotFrames) {
  const std::string missing = TempPath("missing.png");
  std::filesystem::remove(missing);
  const std::string garbage = TempPath("garbage.png");
  std::ofstream(garbage) << "not a png at all";

  for (const std::string& path : {missing, garbage}) {
    std::string whyNot;
    EXPECT_FALSE(ReadPng(path, &whyNot).has_value()) << path;
    EXPECT_NE(whyNot.find(path), std::string::npos) << whyNot;
  }
}
}  // namespace
}  // namespace ebsim
