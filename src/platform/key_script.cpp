#include "platform/key_script.h"

#include <cstddef>
#include <optional>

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

}  // namespace

std::vector<std::string> ParseKeyScript(std::string_view script) {
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (at < script.size()) {
    std::string key(1, ReadScriptByte(script, at));
    if (key[0] == '\0') {
      if (at >= script.size())
        throw KeyScriptError("an extended key (\\x00) needs its scan code after it");
      key += ReadScriptByte(script, at);
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace ebsim
