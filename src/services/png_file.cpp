#include "services/png_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <string_view>

#include "core/program_error.h"
#include "services/output_file.h"

#if EBSIM_PNG_ZLIB
#include <zlib.h>
#endif

namespace ebsim {

#if EBSIM_PNG_ZLIB
const bool kPngDeflated = true;
#else
const bool kPngDeflated = false;
#endif

namespace {

constexpr std::uint8_t kBitDepth = 4;
constexpr std::uint8_t kIndexedColour = 3;
constexpr std::uint8_t kPerceptualIntent = 0;  // the sRGB chunk's rendering intent
constexpr std::size_t kRowBytes = kScreenWidth / 2;

[[nodiscard]] std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// The CRC-32 of PNG chunks (ISO 3309) over [begin, end).
[[nodiscard]] std::uint32_t Crc32(const std::uint8_t* begin, const std::uint8_t* end) {
  static const std::array<std::uint32_t, 256> table = CrcTable();
  std::uint32_t c = 0xffffffffu;
  for (const std::uint8_t* byte = begin; byte != end; ++byte)
    c = table[(c ^ *byte) & 0xffu] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view kind,
              const std::vector<std::uint8_t>& body) {
  PutBigEndian(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t checked = out.size();
  out.insert(out.end(), kind.begin(), kind.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, Crc32(out.data() + checked, out.data() + out.size()));
}

// The rows, each behind its filter byte 0 (none), two pixels a byte, the
// left one in the high half.
[[nodiscard]] std::vector<std::uint8_t> Scanlines(const Framebuffer& pixels) {
  std::vector<std::uint8_t> lines;
  lines.reserve(static_cast<std::size_t>(kScreenHeight) * (kRowBytes + 1));
  for (std::size_t y = 0; y < static_cast<std::size_t>(kScreenHeight); ++y) {
    lines.push_back(0);
    const std::uint8_t* row = pixels.data() + y * kScreenWidth;
    for (std::size_t x = 0; x < kRowBytes; ++x)
      lines.push_back(
          static_cast<std::uint8_t>(((row[2 * x] & 15u) << 4) | (row[2 * x + 1] & 15u)));
  }
  return lines;
}

#if EBSIM_PNG_ZLIB

// `data` as a zlib stream at zlib's best compression.
[[nodiscard]] std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  const int status = compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
                               Z_BEST_COMPRESSION);
  // The bound leaves room for any data: only memory can be wanting.
  if (status != Z_OK) throw std::bad_alloc();
  out.resize(size);
  return out;
}

#else

// A stored deflate block holds at most this many bytes.
constexpr std::size_t kMostStoredBytes = 65535;

// The Adler-32 check of a zlib stream.
[[nodiscard]] std::uint32_t Adler32(const std::vector<std::uint8_t>& bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : bytes) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

// `data` as a zlib stream of stored deflate blocks.
[[nodiscard]] std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(kMostStoredBytes, data.size() - at);
    const bool last = at + length == data.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    out.push_back(static_cast<std::uint8_t>(length & 0xffu));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length & 0xffu));
    out.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xffu));
    const auto from = data.begin() + static_cast<std::ptrdiff_t>(at);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(length));
    at += length;
  } while (at < data.size());
  PutBigEndian(out, Adler32(data));
  return out;
}

#endif

}  // namespace

std::vector<std::uint8_t> IndexedPng(const Framebuffer& pixels) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, kScreenWidth);
  PutBigEndian(header, kScreenHeight);
  header.insert(header.end(), {kBitDepth, kIndexedColour, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "sRGB", {kPerceptualIntent});
  std::vector<std::uint8_t> colours;
  for (const Rgb& entry : kPalette) colours.insert(colours.end(), {entry.r, entry.g, entry.b});
  PutChunk(png, "PLTE", colours);
  PutChunk(png, "IDAT", ZlibStream(Scanlines(pixels)));
  PutChunk(png, "IEND", {});
  return png;
}

void WritePng(const Framebuffer& pixels, const std::string& path) {
  for (const std::uint8_t index : pixels) {
    if (index >= kPalette.size())
      throw ProgramError(kPathOrWriteError, "cannot write the PNG file '" + path +
                                                "': a pixel is not a palette index");
  }
  const std::vector<std::uint8_t> png = IndexedPng(pixels);
  // Whole or absent: a failure leaves an earlier picture (or a device) of
  // that name as it was.
  OutputFile file(path, "the PNG file");
  file.Write(std::string(png.begin(), png.end()));
  file.Commit();
}

}  // namespace ebsim
