#pragma once

#include <optional>
#include <string>

#include "core/raster/graphics.h"

namespace ebsim {

// Writes the surface as an indexed PNG: the 16 colours of kPalette form the
// palette and every pixel is stored as its palette index (4 bits), so a
// screenshot is small and reads back exactly. Raises ProgramError 76 when the
// file cannot be created or written; the picture is written whole or not at
// all (see OutputFile), and whatever stood at the path before stays then.
void WritePng(const Framebuffer& pixels, const std::string& path);

// Reads a 640 x 480 PNG of any colour type whose colours all belong to
// kPalette and gives the palette index of every pixel. Nothing when the file
// cannot be read, has another size or holds a colour outside the palette;
// `whyNot`, when given, then receives the reason.
[[nodiscard]] std::optional<Framebuffer> ReadPng(const std::string& path,
                                                 std::string* whyNot = nullptr);

}  // namespace ebsim
