/*
 * Turns UTF-16 bytes into UTF-8 text and names the UTF-32 encodings that it leaves alone.
 * Utf8OfUtf16 settles the byte order first, by the mark or else by where the NULs fall, and hands
 * the bytes to Utf8Of, which joins surrogate pairs and passes each code point to AppendUtf8.
 * Nothing is kept between calls.
 */
#include "services/text_encoding.h"

#include <cstddef>

namespace ebsim {
namespace {

// How much of the start tells UTF-16 without a byte-order mark.
constexpr std::size_t kSampleBytes = 4096;
constexpr char32_t kReplacement = 0xFFFD;

[[nodiscard]] bool StartsWith(std::string_view bytes, std::string_view start) {
  return bytes.substr(0, start.size()) == start;
}

[[nodiscard]] bool IsUtf32(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NULs inside the marks; as plain literals the first would end after FF
  // FE and the second would be empty.
  return StartsWith(bytes, "\xFF\xFE\0\0"sv) || StartsWith(bytes, "\0\0\xFE\xFF"sv);
}

// Whether the bytes' start holds a NUL at every even (`highFirst`: big-endian)
// or every odd place and no other: ASCII text in UTF-16.
[[nodiscard]] bool LooksLikeUtf16(std::string_view bytes, bool highFirst) {
  const std::string_view sample = bytes.substr(0, kSampleBytes);
  if (sample.size() < 4) return false;
  for (std::size_t at = 0; at + 1 < sample.size(); at += 2) {
    const char high = highFirst ? sample[at] : sample[at + 1];
    const char low = highFirst ? sample[at + 1] : sample[at];
    // One unit outside ASCII's pattern within the sample is enough to refuse, a NUL character
    // included.
    if (high != '\0' || low == '\0') return false;
  }
  return true;
}

void AppendUtf8(char32_t c, std::string& text) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

[[nodiscard]] std::string Utf8Of(std::string_view units, bool highFirst) {
  const auto unit = [&units, highFirst](std::size_t at) {
    const auto first = static_cast<unsigned char>(units[at]);
    const auto second = static_cast<unsigned char>(units[at + 1]);
    return static_cast<char32_t>(highFirst ? (first << 8) | second : (second << 8) | first);
  };
  std::string text;
  text.reserve(units.size() / 2);
  std::size_t at = 0;
  for (; at + 1 < units.size(); at += 2) {
    const char32_t c = unit(at);
    // Both bytes of a second unit must be there before it is read.
    if (c >= 0xD800 && c < 0xDC00 && at + 3 < units.size()) {
      const char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A high
        // half without its low one is replaced alone, and the unit after it is read afresh.
        AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), text);
        at += 2;
        continue;
      }
    }
    AppendUtf8(c >= 0xD800 && c < 0xE000 ? kReplacement : c, text);
  }
  if (at < units.size()) AppendUtf8(kReplacement, text);
  return text;
}

}  // namespace

std::optional<std::string> Utf8OfUtf16(std::string_view bytes) {
  // Must come first: the little-endian UTF-32 mark begins with FF FE, which the next test would
  // take for UTF-16.
  if (IsUtf32(bytes)) return std::nullopt;
  if (StartsWith(bytes, "\xFF\xFE")) return Utf8Of(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return Utf8Of(bytes.substr(2), true);
  if (LooksLikeUtf16(bytes, false)) return Utf8Of(bytes, false);
  if (LooksLikeUtf16(bytes, true)) return Utf8Of(bytes, true);
  return std::nullopt;
}

std::string UnreadEncoding(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\xFF\xFE\0\0"sv)) return "UTF-32 little-endian";
  if (StartsWith(bytes, "\0\0\xFE\xFF"sv)) return "UTF-32 big-endian";
  return "";
}

}  // namespace ebsim
