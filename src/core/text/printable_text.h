#pragma once

#include <string>
#include <string_view>

namespace ebsim {

// `text` as it may go to a terminal: every control byte (0 to 31 and 127)
// becomes \xNN, so that bytes from a damaged or hostile data file cannot ring
// the bell, move the cursor or change the terminal's state. With
// LineEnds::kKept a line feed stays a line feed (for text of several lines).
// Bytes from 128 up are left alone.
enum class LineEnds { kEscaped, kKept };
[[nodiscard]] std::string PrintableText(std::string_view text,
                                        LineEnds lineEnds = LineEnds::kEscaped);

// The name as a message shows it: PrintableText in single quotes.
[[nodiscard]] std::string ShownName(std::string_view name);

}  // namespace ebsim
