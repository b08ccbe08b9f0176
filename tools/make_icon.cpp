// Draws the program's icon with its own raster layer and writes it as an RGBA
// PNG: the two discs of an eclipsing pair in front of a round patch of sky,
// the nearer star covering part of the other, and under them the light curve
// with the dip of that eclipse.
//
// usage: ebsim_make_icon SIZE OUTPUT.png
//
// The picture is drawn at several framebuffer pixels per icon pixel and each
// block is averaged into one icon pixel, so that the edges come out smooth.
// Colour 0 is never drawn and stands for transparency.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/raster/graphics.h"

namespace {

using ebsim::Graphics;

constexpr ebsim::PaletteIndex kTransparent = ebsim::PaletteIndex::kBlack;
constexpr ebsim::PaletteIndex kSky = ebsim::PaletteIndex::kBlue;
constexpr ebsim::PaletteIndex kStar1 = ebsim::PaletteIndex::kYellow;
constexpr ebsim::PaletteIndex kStar2 = ebsim::PaletteIndex::kLightRed;
constexpr ebsim::PaletteIndex kCurve = ebsim::PaletteIndex::kLightGreen;
constexpr ebsim::PaletteIndex kSpeck = ebsim::PaletteIndex::kWhite;
constexpr ebsim::PaletteIndex kScratch = ebsim::PaletteIndex::kMagenta;  // only ever covered again
constexpr int kLargestFactor = 8;

struct Point {
  double x, y;
};

// World units: the icon spans -1 to 1 both ways, y upwards.
constexpr double kSkyRadius = 0.97;
constexpr Point kStar1Centre = {-0.14, 0.24};
constexpr double kStar1Radius = 0.37;
constexpr Point kStar2Centre = {0.29, 0.13};
constexpr double kStar2Radius = 0.23;
constexpr double kRimWidth = 0.04;
constexpr double kCurveLevel = -0.46;  // out of eclipse
constexpr double kCurveLeft = -0.74, kCurveRight = 0.74;
constexpr double kDipDepth = 0.24, kDipHalfWidth = 0.26;
constexpr double kCurveWidth = 0.06;

// A filled disc over whatever lies there. The fill gives up runs that start
// with many pixels of its own colour, so a disc is first filled in a colour the
// icon never shows and then in its own.
void Disc(Graphics& graphics, Point centre, double radius, ebsim::PaletteIndex colour) {
  const auto x = static_cast<float>(centre.x), y = static_cast<float>(centre.y);
  for (const ebsim::PaletteIndex paint : {kScratch, colour}) {
    graphics.DrawCircle(x, y, static_cast<float>(radius), paint);
    graphics.FloodFill(x, y, paint, paint);
  }
}

// The light of the system along the curve: flat, with a rounded dip under
// the eclipse.
[[nodiscard]] double CurveHeight(double x) {
  const double u = (x - kStar2Centre.x + 0.12) / kDipHalfWidth;
  const double inside = std::max(0.0, 1 - u * u);
  return kCurveLevel - kDipDepth * std::pow(inside, 1.2);
}

// The curve traced with a square brush `kCurveWidth` wide, one line per
// offset of the brush.
void LightCurve(Graphics& graphics, double step) {
  constexpr int kSegments = 300;
  for (double dy = -kCurveWidth / 2; dy <= kCurveWidth / 2; dy += step) {
    for (double dx = -kCurveWidth / 2; dx <= kCurveWidth / 2; dx += step) {
      for (int k = 0; k < kSegments; ++k) {
        const double x0 = kCurveLeft + (kCurveRight - kCurveLeft) * k / kSegments;
        const double x1 = kCurveLeft + (kCurveRight - kCurveLeft) * (k + 1) / kSegments;
        graphics.DrawLine(static_cast<float>(x0 + dx), static_cast<float>(CurveHeight(x0) + dy),
                          static_cast<float>(x1 + dx), static_cast<float>(CurveHeight(x1) + dy),
                          kCurve);
      }
    }
  }
}

void DrawIcon(Graphics& graphics, int side_px) {
  graphics.SetScreenMode(12);
  graphics.ClearScreen();
  graphics.SetViewport(0, 0, side_px - 1, side_px - 1);
  graphics.SetWorldWindow(-1, -1, 1, 1, ebsim::YAxis::kUp);
  const double pixel = 2.0 / side_px;

  Disc(graphics, {0, 0}, kSkyRadius, kSky);
  const Point specks[] = {{-0.62, 0.42}, {0.50, 0.62}, {0.66, -0.10}, {-0.20, -0.80}};
  for (const Point& speck : specks) Disc(graphics, speck, 0.028, kSpeck);

  Disc(graphics, kStar1Centre, kStar1Radius, kStar1);
  // A rim of sky keeps the nearer star apart from the one it covers.
  Disc(graphics, kStar2Centre, kStar2Radius + kRimWidth, kSky);
  Disc(graphics, kStar2Centre, kStar2Radius, kStar2);
  LightCurve(graphics, pixel / 2);
}

// Averages each factor x factor block of the drawing into one RGBA pixel.
[[nodiscard]] std::vector<png_byte> Downsample(const Graphics& graphics, int size, int factor) {
  std::vector<png_byte> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          const int index = graphics.At(x * factor + dx, y * factor + dy);
          if (index == ebsim::PixelOf(kTransparent)) continue;
          const ebsim::Rgb& colour = ebsim::kPalette[static_cast<std::size_t>(index)];
          r += colour.r;
          g += colour.g;
          b += colour.b;
          ++covered;
        }
      }
      png_byte* out = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                             static_cast<std::size_t>(x)) *
                            4];
      if (covered == 0) continue;
      out[0] = static_cast<png_byte>(r / covered);
      out[1] = static_cast<png_byte>(g / covered);
      out[2] = static_cast<png_byte>(b / covered);
      out[3] = static_cast<png_byte>(255 * covered / (factor * factor));
    }
  }
  return rgba;
}

[[nodiscard]] bool WriteRgbaPng(const std::vector<png_byte>& rgba, int size, const char* path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  const int written = png_image_write_to_file(&image, path, 0, rgba.data(), size * 4, nullptr);
  if (written == 0) std::fprintf(stderr, "ebsim_make_icon: %s: %s\n", path, image.message);
  png_image_free(&image);
  return written != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > ebsim::kScreenHeight) {
    std::fprintf(stderr, "usage: ebsim_make_icon SIZE OUTPUT.png (SIZE from 16 to %d)\n",
                 ebsim::kScreenHeight);
    return 2;
  }
  int factor = ebsim::kScreenHeight / size;
  if (factor > kLargestFactor) factor = kLargestFactor;
  Graphics graphics;
  DrawIcon(graphics, size * factor);
  return WriteRgbaPng(Downsample(graphics, size, factor), size, argv[2]) ? 0 : 1;
}
