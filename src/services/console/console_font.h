#pragma once

#include <string>

#include "core/raster/bitmap_font.h"

namespace ebsim {

// Reads a PC Screen Font file, gzip-compressed or plain. Raises ProgramError
// 53 when the file cannot be opened and 5 when it is no usable font.
[[nodiscard]] BitmapFont LoadBitmapFont(const std::string& path);

// The 8 x 16 font of the shell console: the first of the installed VGA console
// fonts that exists (see console_font.cpp). Raises ProgramError 53 when none
// is installed.
[[nodiscard]] BitmapFont LoadConsoleFont();

}  // namespace ebsim
