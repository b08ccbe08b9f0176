#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/raster/graphics.h"

namespace ebsim {

// The surface as the PNG file of a screenshot, the one picture every front end
// writes: 640 x 480, colour type 3 (indexed) at 4 bits a pixel, the 16 colours
// of kPalette in PLTE (tagged sRGB), every pixel the palette index it holds
// (taken modulo 16, as the screen shows it), rows unfiltered. The image data
// is deflated with zlib where the build has it (kPngDeflated), else it is
// zlib-wrapped in stored deflate blocks: larger, but written without a
// compressor. Pure: no file is touched. Raises std::bad_alloc when zlib runs
// out of memory.
[[nodiscard]] std::vector<std::uint8_t> IndexedPng(const Framebuffer& pixels);

// Whether IndexedPng compresses its image data.
extern const bool kPngDeflated;

// Writes IndexedPng(pixels) to `path`. A pixel that is not a palette index
// (16 or more) is refused first. Raises ProgramError 76 when the file cannot
// be created or written; the picture is written whole or not at all (see
// OutputFile), and whatever stood at the path before stays then.
void WritePng(const Framebuffer& pixels, const std::string& path);

// Reads a 640 x 480 PNG of any colour type whose colours all belong to
// kPalette and gives the palette index of every pixel. Nothing when the file
// cannot be read, has another size or holds a colour outside the palette;
// `whyNot`, when given, then receives the reason. For the tests and tools:
// it is built apart from the services (png_reader.cpp, on libpng).
[[nodiscard]] std::optional<Framebuffer> ReadPng(const std::string& path,
                                                 std::string* whyNot = nullptr);

}  // namespace ebsim
