#include "services/console/console_font.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/program_error.h"

namespace ebsim {
namespace {

// The VGA glyphs of the console-setup fonts, best first. Uni2 carries the
// whole code page 437 repertoire (box drawing, Greek and mathematical signs)
// but for five block elements, which the font reader draws itself; Lat15
// lacks the Greek and mathematical signs; default8x16 is the kbd package's.
constexpr std::array<const char*, 3> kConsoleFontPaths = {
    "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
    "/usr/share/consolefonts/Lat15-VGA16.psf.gz",
    "/usr/share/kbd/consolefonts/default8x16.psf.gz",
};

constexpr std::size_t kMaxFontBytes = 1 << 22;

struct GzCloser {
  void operator()(gzFile file) const { gzclose(file); }
};

}  // namespace

BitmapFont LoadBitmapFont(const std::string& path) {
  const std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) throw ProgramError(kFileNotFound, "console font not found: " + path);
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    const int count = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (count < 0) throw ProgramError(kInvalidArgument, "console font unreadable: " + path);
    if (count == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    if (bytes.size() > kMaxFontBytes)
      throw ProgramError(kInvalidArgument, "console font too large: " + path);
  }
  std::string why;
  std::optional<BitmapFont> font = ParsePsf(bytes, why);
  if (!font) throw ProgramError(kInvalidArgument, "console font " + path + ": " + why);
  if (font->height_px() != kConsoleCellHeight_px)
    throw ProgramError(kInvalidArgument,
                       "console font " + path + ": glyphs are not 16 pixels high");
  return std::move(*font);
}

BitmapFont LoadConsoleFont() {
  for (const char* path : kConsoleFontPaths) {
    if (access(path, R_OK) == 0) return LoadBitmapFont(path);
  }
  throw ProgramError(kFileNotFound, std::string("console font not found: ") + kConsoleFontPaths[0]);
}

}  // namespace ebsim
