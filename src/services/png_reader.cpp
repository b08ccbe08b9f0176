// ReadPng of services/png_file.h, on libpng: it reads a PNG of any colour
// type, as a file other programs wrote may be.
#include <png.h>

#include <cstring>
#include <vector>

#include "services/png_file.h"

namespace ebsim {
namespace {

constexpr int kChannels = 3;

[[nodiscard]] png_image BlankImage() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return image;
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
