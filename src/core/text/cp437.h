#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ebsim {

// The code page 437 character of a Unicode code point: the printable ASCII
// range 32..126 as itself, the upper half 128..255 by the code page's table.
// The graphic forms of the control codes 1..31 and 127 are not taken, since
// those codes are keys of their own (Enter, Backspace, Escape). Anything else
// has no character.
[[nodiscard]] std::optional<unsigned char> Cp437FromCodePoint(char32_t codePoint);

// The Unicode code point of a code page 437 character: codes below 128 as
// themselves, the upper half 128..255 by the code page's table.
[[nodiscard]] char32_t CodePointFromCp437(unsigned char character);

// The characters of a UTF-8 text in code page 437, in order; characters the
// code page lacks and malformed bytes are dropped.
[[nodiscard]] std::string Cp437FromUtf8(std::string_view utf8);

}  // namespace ebsim
