#include "services/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/program_error.h"
#include "services/output_file.h"

namespace ebsim {
namespace {

constexpr int kChannels = 3;

[[nodiscard]] ProgramError CannotWrite(const std::string& path, const std::string& reason) {
  return ProgramError(kPathOrWriteError, "cannot write the PNG file '" + path + "': " + reason);
}

[[nodiscard]] png_image BlankImage() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return image;
}

[[nodiscard]] std::vector<png_byte> PaletteAsRgb() {
  std::vector<png_byte> colours;
  colours.reserve(kPalette.size() * kChannels);
  for (const Rgb& entry : kPalette) {
    colours.push_back(entry.r);
    colours.push_back(entry.g);
    colours.push_back(entry.b);
  }
  return colours;
}

[[nodiscard]] std::optional<std::uint8_t> PaletteIndexOf(const png_byte* rgb) {
  for (std::size_t index = 0; index < kPalette.size(); ++index) {
    const Rgb& entry = kPalette[index];
    if (entry.r == rgb[0] && entry.g == rgb[1] && entry.b == rgb[2]) {
      return static_cast<std::uint8_t>(index);
    }
  }
  return std::nullopt;
}

std::optional<Framebuffer> Fail(std::string* whyNot, const std::string& reason) {
  if (whyNot != nullptr) *whyNot = reason;
  return std::nullopt;
}

}  // namespace

void WritePng(const Framebuffer& pixels, const std::string& path) {
  for (const std::uint8_t index : pixels) {
    if (index >= kPalette.size()) throw CannotWrite(path, "a pixel is not a palette index");
  }
  // Whole or absent: a failure leaves an earlier picture (or a device) of
  // that name as it was.
  OutputFile file(path, "the PNG file");

  png_image image = BlankImage();
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  const std::vector<png_byte> colours = PaletteAsRgb();
  errno = 0;
  const int written = png_image_write_to_stdio(&image, file.stream(), 0, pixels.data(),
                                               kScreenWidth, colours.data());
  const int writeError = errno;
  const std::string libraryMessage = image.message;
  png_image_free(&image);
  if (written == 0) {
    file.Abandon();
    if (writeError != 0) throw file.Error(writeError);
    throw CannotWrite(path, libraryMessage);
  }
  file.Commit();
}

std::optional<Framebuffer> ReadPng(const std::string& path, std::string* whyNot) {
  png_image image = BlankImage();
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return Fail(whyNot, "cannot read '" + path + "': " + image.message);
  }
  if (image.width != kScreenWidth || image.height != kScreenHeight) {
    const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
    png_image_free(&image);
    return Fail(whyNot, "'" + path + "' is " + size + ", not 640 x 480");
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * kChannels);
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    return Fail(whyNot, "cannot decode '" + path + "': " + message);
  }
  Framebuffer pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::optional<std::uint8_t> index = PaletteIndexOf(&rgb[i * kChannels]);
    if (!index) {
      return Fail(whyNot, "'" + path + "' has a colour outside the palette at pixel (" +
                              std::to_string(i % kScreenWidth) + ", " +
                              std::to_string(i / kScreenWidth) + ")");
    }
    pixels[i] = *index;
  }
  return pixels;
}

}  // namespace ebsim
