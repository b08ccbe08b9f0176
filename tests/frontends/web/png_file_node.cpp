// ReadPng of services/png_file.h when the tests run under node (em++
// builds): the page has no libpng, so node's own zlib reads the files, a
// decoder apart from the encoder it checks. The files are written by the
// services' own WritePng, as everywhere.

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "services/png_file.h"

// clang-format off
// Gives 0 and fills `indexes` (640 x 480), or a malloc'ed text saying why not.
EM_JS(char*, ebsim_node_read_png, (const char* path, std::uint8_t* indexes, const std::uint8_t* palette), {
  const fail = (why) => {
    const size = lengthBytesUTF8(why) + 1;
    const text = _malloc(size);
    stringToUTF8(why, text, size);
    return text;
  };
  const fs = require("fs");
  const zlib = require("zlib");
  let data;
  try { data = fs.readFileSync(UTF8ToString(path)); } catch (error) { return fail(error.message); }
  if (data.length < 8 || data.readUInt32BE(0) !== 0x89504e47) return fail("not a PNG file");
  let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0, plte = null;
  const idat = [];
  while (at + 8 <= data.length) {
    const length = data.readUInt32BE(at);
    const kind = data.toString("latin1", at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    at += 12 + length;
    if (kind === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      depth = body[8]; type = body[9]; interlace = body[12];
    } else if (kind === "PLTE") plte = body;
    else if (kind === "IDAT") idat.push(body);
  }
  if (width !== 640 || height !== 480) return fail("not 640 x 480 but " + width + " x " + height);
  if (interlace !== 0) return fail("interlaced");
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[type];
  if (channels === undefined || (type !== 3 && depth !== 8) || (type === 3 && plte === null))
    return fail("colour type " + type + " at depth " + depth + " is not read here");
  let raw;
  try { raw = zlib.inflateSync(Buffer.concat(idat)); } catch (error) { return fail(error.message); }
  const bpp = Math.max(1, (channels * depth) >> 3);
  const stride = (width * channels * depth + 7) >> 3;
  if (raw.length < height * (stride + 1)) return fail("image data too short");
  let previous = new Uint8Array(stride);
  const known = new Map();
  for (let k = 0; k < 16; ++k)
    known.set((HEAPU8[palette + 3 * k] << 16) | (HEAPU8[palette + 3 * k + 1] << 8) | HEAPU8[palette + 3 * k + 2], k);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const left = x >= bpp ? line[x - bpp] : 0, up = previous[x], corner = x >= bpp ? previous[x - bpp] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        add = pa <= pb && pa <= pc ? left : (pb <= pc ? up : corner);
      }
      line[x] = (line[x] + add) & 255;
    }
    previous = line;
    for (let x = 0; x < width; ++x) {
      let r, g, b;
      if (type === 3) {
        const perByte = 8 / depth;
        const entry = (line[Math.floor(x / perByte)] >> (8 - depth * (x % perByte + 1))) & ((1 << depth) - 1);
        r = plte[3 * entry]; g = plte[3 * entry + 1]; b = plte[3 * entry + 2];
      } else if (type === 0 || type === 4) {
        r = g = b = line[x * channels];
      } else {
        r = line[x * channels]; g = line[x * channels + 1]; b = line[x * channels + 2];
      }
      const index = known.get((r << 16) | (g << 8) | b);
      if (index === undefined) return fail("colour " + r + "," + g + "," + b + " at (" + x + ", " + y + ") is not in the palette");
      HEAPU8[indexes + y * width + x] = index;
    }
  }
  return 0;
});
// clang-format on

namespace ebsim {
namespace {

struct PaletteBytes {
  std::uint8_t rgb[3 * kPalette.size()];
  PaletteBytes() {
    for (std::size_t k = 0; k < kPalette.size(); ++k) {
      rgb[3 * k] = kPalette[k].r;
      rgb[3 * k + 1] = kPalette[k].g;
      rgb[3 * k + 2] = kPalette[k].b;
    }
  }
};

[[nodiscard]] std::string TakeText(char* text) {
  std::string copy = text;
  std::free(text);
  return copy;
}

}  // namespace

std::optional<Framebuffer> ReadPng(const std::string& path, std::string* whyNot) {
  const PaletteBytes palette;
  Framebuffer pixels{};
  if (char* failure = ebsim_node_read_png(path.c_str(), pixels.data(), palette.rgb)) {
    const std::string why = TakeText(failure);
    if (whyNot != nullptr) *whyNot = why;
    return std::nullopt;
  }
  return pixels;
}

}  // namespace ebsim
