#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ebsim {

// The text of bytes written as UTF-16 (a spreadsheet's "Unicode text",
// Notepad's "Unicode"), as UTF-8: of bytes that start with a byte-order mark
// of UTF-16 (FF FE little-endian, FE FF big-endian), or without one that hold
// a NUL in every second byte of their start and nowhere else, as ASCII text
// in UTF-16 does. The mark itself is left out; a surrogate without its other
// half becomes U+FFFD, as does a last odd byte. None for any other bytes,
// those of UTF-32 included.
[[nodiscard]] std::optional<std::string> Utf8OfUtf16(std::string_view bytes);

// The name of the encoding the bytes' byte-order mark says when it is one
// the readers of text do not read ("UTF-32 little-endian", "UTF-32
// big-endian"); "" otherwise.
[[nodiscard]] std::string UnreadEncoding(std::string_view bytes);

}  // namespace ebsim
