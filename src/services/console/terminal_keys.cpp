#include "services/console/terminal_keys.h"

#include <array>

#include "core/text/cp437.h"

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

constexpr char kBackspace = 8;
constexpr char kDelete = 127;

// The UTF-8 form of a code point below 0x10000, as all of the code page's are.
std::string Utf8(char32_t codePoint) {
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
  return Utf8(CodePointFromCp437(code));
}

}  // namespace ebsim
