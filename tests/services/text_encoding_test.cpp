/*
 * Feeds Utf8OfUtf16 short byte strings, with and without a byte order mark, and compares the UTF-8
 * text, or nullopt for bytes it does not take as UTF-16.
 */
#include "services/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ebsim {
namespace {

using namespace std::string_literals;

struct EncodingCase {
  const char* what;
  std::string bytes;
  std::optional<std::string> utf8;
};

TEST(Utf8OfUtf16, GivesTheTextOfUtf16AndNothingOfOtherBytes) {
  // The s suffix keeps the NULs, where a plain literal would end at the first. In the surrogate
  // case the units D83D DE00 make U+1F600, which is F0 9F 98 80 in UTF-8.
  const EncodingCase cases[] = {
      {"little-endian with its mark", "\xFF\xFEj\0d\0\xE9\0"s, "jd\xC3\xA9"},
      {"big-endian with its mark", "\xFE\xFF\0j\0d\x20\xAC"s, "jd\xE2\x82\xAC"},
      {"a surrogate pair is one character", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"a lone surrogate and a last odd byte are U+FFFD", "\xFF\xFE\x3D\xD8x\0!"s,
       "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {"without a mark, ASCII with a NUL after each byte", "t\0i\0m\0e\0"s, "time"},
      {"without a mark, big-endian", "\0t\0i\0m\0e"s, "time"},
      {"UTF-8 is none", "time,flux\n", std::nullopt},
      {"UTF-32 is none", "\xFF\xFE\0\0t\0\0\0"s, std::nullopt},
      {"binary data with NULs elsewhere are none", "\0\0\x01\x02\x03\0"s, std::nullopt},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8OfUtf16(c.bytes), c.utf8);
  }
  // 00 00 FE FF is the UTF-32 big-endian mark.
  EXPECT_EQ(UnreadEncoding("\0\0\xFE\xFF"s), "UTF-32 big-endian");
  EXPECT_EQ(UnreadEncoding("\xFF\xFEt\0"s), "");
}

}  // namespace
}  // namespace ebsim
