#include "core/text/cp437.h"

#include <array>
#include <cstddef>

namespace ebsim {
namespace {

// Code points of the characters 128..255, sixteen to a row.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// One code point from the front of `text`, which it consumes: kNoCharacter
// for a malformed, overlong or surrogate sequence, of which only the first
// byte is consumed.
[[nodiscard]] char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
  } else {
    text.remove_prefix(1);
    return kNoCharacter;
  }
  if (text.size() < length) {
    text.remove_prefix(1);
    return kNoCharacter;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) {
      text.remove_prefix(1);
      return kNoCharacter;
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    text.remove_prefix(1);
    return kNoCharacter;
  }
  text.remove_prefix(length);
  return value;
}

}  // namespace

std::optional<unsigned char> Cp437FromCodePoint(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) return static_cast<unsigned char>(codePoint);
  for (std::size_t k = 0; k < kUpperHalf.size(); ++k)
    if (kUpperHalf[k] == codePoint) return static_cast<unsigned char>(0x80 + k);
  return std::nullopt;
}

char32_t CodePointFromCp437(unsigned char character) {
  if (character < 0x80) return character;
  return kUpperHalf[static_cast<std::size_t>(character - 0x80)];
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string characters;
  while (!utf8.empty()) {
    const char32_t codePoint = TakeCodePoint(utf8);
    if (codePoint == kNoCharacter) continue;
    if (const auto character = Cp437FromCodePoint(codePoint))
      characters += static_cast<char>(*character);
  }
  return characters;
}

}  // namespace ebsim
