#pragma once

#include <cstdint>
#include <vector>

#include "core/raster/graphics.h"

namespace ebsim {

// The surface as the PNG file the screenshot is: 640 x 480, colour type 3
// (indexed) at 4 bits a pixel, the 16 colours of the palette in PLTE, every
// pixel the palette index it holds (taken modulo 16, as the screen shows it).
// The image data is zlib-wrapped in stored deflate blocks: larger than a
// compressed file, but written without a compressor, which the page lacks.
[[nodiscard]] std::vector<std::uint8_t> IndexedPng(const Framebuffer& pixels);

}  // namespace ebsim
