#pragma once

#include <string>

namespace ebsim {

// The bytes a terminal sends for a key text (1 character, or code 0 and a scan
// code for an extended key). Enter gives "\r", Backspace DEL (127, the erase
// character of a fresh terminal), cursor, editing and function keys their
// xterm escape sequences; a character of code page 437 above 127 its UTF-8
// form. An extended key with no sequence and the empty text give "".
[[nodiscard]] std::string TerminalBytesOfKey(const std::string& keyText);

}  // namespace ebsim
