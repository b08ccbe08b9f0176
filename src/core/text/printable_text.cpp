#include "core/text/printable_text.h"

namespace ebsim {

std::string PrintableText(std::string_view text, LineEnds lineEnds) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 || byte == 127) && !(lineEnds == LineEnds::kKept && c == '\n')) {
      shown += "\\x";
      shown += kHexDigits[byte >> 4];
      shown += kHexDigits[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ShownName(std::string_view name) { return "'" + PrintableText(name) + "'"; }

}  // namespace ebsim
