#include "services/console/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace ebsim {
namespace {

std::string Extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

TEST(TerminalBytesOfKey, GivesWhatAnXtermSends) {
  struct Case {
    std::string key;
    std::string bytes;
  };
  const Case cases[] = {
      {"a", "a"},
      {" ", " "},
      {"\r", "\r"},
      {"\x08", "\x7f"},
      {"\x1b", "\x1b"},
      {"\x03", "\x03"},
      {Extended(72), "\x1b[A"},
      {Extended(80), "\x1b[B"},
      {Extended(77), "\x1b[C"},
      {Extended(75), "\x1b[D"},
      {Extended(73), "\x1b[5~"},
      {Extended(81), "\x1b[6~"},
      {Extended(59), "\x1bOP"},
      {Extended(68), "\x1b[21~"},
      {Extended(134), "\x1b[24~"},
      {Extended(30), ""},          // Alt+A: nothing to send
      {std::string(1, '\0'), ""},  // an extended key without its scan code
      {"", ""},
      {"\x81", "\xc3\xbc"},      // u with diaeresis
      {"\xe3", "\xcf\x80"},      // pi
      {"\xdb", "\xe2\x96\x88"},  // full block
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalBytesOfKey(c.key), c.bytes) << testing::PrintToString(c.key);
  }
}

}  // namespace
}  // namespace ebsim
