#include "platform/console/terminal_keys.h"

#include <array>
#include <cstdint>

namespace ebsim {
namespace {

struct ExtendedKey {
  unsigned char scanCode;
  const char* bytes;
};

// Scan codes of the PC keyboard and what an xterm sends for those keys.
constexpr std::array<ExtendedKey, 23> kExtendedKeys = {{
    {15, "\x1b[Z"},     // Shift+Tab
    {59, "\x1bOP"},     // F1
    {60, "\x1bOQ"},     // F2
    {61, "\x1bOR"},     // F3
    {62, "\x1bOS"},     // F4
    {63, "\x1b[15~"},   // F5
    {64, "\x1b[17~"},   // F6
    {65, "\x1b[18~"},   // F7
    {66, "\x1b[19~"},   // F8
    {67, "\x1b[20~"},   // F9
    {68, "\x1b[21~"},   // F10
    {71, "\x1b[H"},     // Home
    {72, "\x1b[A"},     // Up
    {73, "\x1b[5~"},    // Page Up
    {75, "\x1b[D"},     // Left
    {77, "\x1b[C"},     // Right
    {79, "\x1b[F"},     // End
    {80, "\x1b[B"},     // Down
    {81, "\x1b[6~"},    // Page Down
    {82, "\x1b[2~"},    // Insert
    {83, "\x1b[3~"},    // Delete
    {133, "\x1b[23~"},  // F11
    {134, "\x1b[24~"},  // F12
}};

// Code page 437, codes 128 to 255, as Unicode code points.
constexpr std::array<std::uint16_t, 128> kCodePage437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

constexpr char kBackspace = 8;
constexpr char kDelete = 127;

std::string Utf8(std::uint32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

}  // namespace

std::string TerminalBytesOfKey(const std::string& keyText) {
  if (keyText.empty()) return "";
  const auto code = static_cast<unsigned char>(keyText[0]);
  if (code == 0) {
    if (keyText.size() < 2) return "";
    const auto scanCode = static_cast<unsigned char>(keyText[1]);
    for (const ExtendedKey& key : kExtendedKeys) {
      if (key.scanCode == scanCode) return key.bytes;
    }
    return "";
  }
  if (code == kBackspace) return std::string(1, kDelete);
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  return Utf8(kCodePage437High[code - 0x80]);
}

}  // namespace ebsim
