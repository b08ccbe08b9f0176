#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ebsim {

// A key script that cannot be read: a bad escape or an extended key without
// its scan code.
class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns a key script into key texts, in order.
//
// Every byte is one key of one character, except the escapes
//   \r  Enter (13)    \b  Backspace (8)    \e  Escape (27)    \\  a backslash
//   \xHH  the byte of the two hexadecimal digits HH (either case)
//   \mX,Y;  a click of the pointer at surface pixel (X, Y), X from 0 to 639,
//          Y from 0 to 479, in decimal: one key text made by ClickText
// and a byte 0 (written \x00 or raw), which together with the byte after it
// (itself raw or escaped) makes one extended key of two characters: code 0
// and a scan code. Throws KeyScriptError for any other escape, a backslash at
// the end, \x without two hexadecimal digits, a click escape without both
// numbers in range and its semicolon, and a byte 0 at the end or before a
// click.
[[nodiscard]] std::vector<std::string> ParseKeyScript(std::string_view script);

}  // namespace ebsim
