#include "app/key_script.h"

#include <cstddef>
#include <optional>

#include "core/panel/click_text.h"
#include "core/raster/graphics.h"

namespace ebsim {
namespace {

struct NamedEscape {
  char letter;
  char byte;
};

constexpr NamedEscape kNamedEscapes[] = {
    {'r', '\r'},
    {'b', '\b'},
    {'e', '\x1b'},
    {'\\', '\\'},
};

[[nodiscard]] std::optional<int> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Reads one byte of the script from `at`, an escape or a raw byte, and moves
// `at` past it.
[[nodiscard]] char ReadScriptByte(std::string_view script, std::size_t& at) {
  const std::size_t start = at;
  const char c = script[at++];
  if (c != '\\') return c;
  if (at >= script.size()) throw KeyScriptError("key script ends in a lone backslash");

  const char kind = script[at++];
  for (const NamedEscape& escape : kNamedEscapes)
    if (escape.letter == kind) return escape.byte;
  if (kind == 'x') {
    const auto high = at < script.size() ? HexDigitValue(script[at]) : std::nullopt;
    const auto low = at + 1 < script.size() ? HexDigitValue(script[at + 1]) : std::nullopt;
    if (!high || !low)
      throw KeyScriptError("\\x needs two hexadecimal digits (at byte " + std::to_string(start) +
                           " of the key script)");
    at += 2;
    return static_cast<char>(*high * 16 + *low);
  }
  throw KeyScriptError("unknown escape \\" + std::string(1, kind) + " (at byte " +
                       std::to_string(start) + " of the key script)");
}

[[nodiscard]] bool StartsClick(std::string_view script, std::size_t at) {
  return at + 1 < script.size() && script[at] == '\\' && script[at + 1] == 'm';
}

// Reads a whole number of at most five digits from `at` that is at most
// `largest`, and moves `at` past it.
[[nodiscard]] std::optional<int> ReadCoordinate(std::string_view script, std::size_t& at,
                                                int largest) {
  const std::size_t start = at;
  int value = 0;
  while (at < script.size() && script[at] >= '0' && script[at] <= '9' && at - start < 5)
    value = value * 10 + (script[at++] - '0');
  if (at == start || value > largest) return std::nullopt;
  return value;
}

// Reads the click escape \mX,Y; at `at`, and moves `at` past it.
[[nodiscard]] std::string ReadClick(std::string_view script, std::size_t& at) {
  const std::size_t start = at;
  at += 2;  // the \m
  const auto x = ReadCoordinate(script, at, kScreenWidth - 1);
  const bool comma = x && at < script.size() && script[at] == ',';
  if (comma) ++at;
  const auto y = comma ? ReadCoordinate(script, at, kScreenHeight - 1) : std::nullopt;
  if (!y || at >= script.size() || script[at] != ';')
    throw KeyScriptError("\\m needs a click position as \\mX,Y; with X from 0 to " +
                         std::to_string(kScreenWidth - 1) + " and Y from 0 to " +
                         std::to_string(kScreenHeight - 1) + " (at byte " + std::to_string(start) +
                         " of the key script)");
  ++at;
  return ClickText({static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)});
}

}  // namespace

std::vector<std::string> ParseKeyScript(std::string_view script) {
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (at < script.size()) {
    if (StartsClick(script, at)) {
      keys.push_back(ReadClick(script, at));
      continue;
    }
    std::string key(1, ReadScriptByte(script, at));
    if (key[0] == '\0') {
      if (at >= script.size() || StartsClick(script, at))
        throw KeyScriptError("an extended key (\\x00) needs its scan code after it");
      key += ReadScriptByte(script, at);
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace ebsim
