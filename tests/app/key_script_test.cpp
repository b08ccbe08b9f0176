#include "app/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel/click_text.h"

namespace ebsim {
namespace {

using Keys = std::vector<std::string>;

TEST(ParseKeyScript, EscapesAndPlainBytesBecomeKeysInOrder) {
  const struct {
    std::string script;
    Keys keys;
  } cases[] = {
      {"", {}},
      {"3", {"3"}},
      {"i90\\r3", {"i", "9", "0", "\r", "3"}},
      {"\\b\\e\\\\", {"\b", "\x1b", "\\"}},
      {"\\x41\\x7a\\x7A", {"A", "z", "z"}},
      {"\\xff\\x80", {"\xff", "\x80"}},
      {"\\x00\\x3b", {std::string("\0;", 2)}},    // F1: code 0 and scan code 59
      {"\\x00;a", {std::string("\0;", 2), "a"}},  // the scan code may be written raw
      {"\\x00\\x00", {std::string("\0\0", 2)}},
      {"\\x00\\\\", {std::string("\0\\", 2)}},
      {std::string("\0H", 2), {std::string("\0H", 2)}},  // a raw byte 0 from a file
      {"\r\n\t ", {"\r", "\n", "\t", " "}},              // raw control bytes are keys too
      {"\\x0d", {"\r"}},
      // A click is one key text of its own, between the keys around it.
      {"\\m522,343;", {ClickText({522, 343})}},
      {"R\\m0,0;5\\m639,479;", {"R", ClickText({0, 0}), "5", ClickText({639, 479})}},
      {"\\m007,08;", {ClickText({7, 8})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ParseKeyScript(c.script), c.keys);
  }
}

TEST(ParseKeyScript, BadEscapesAreRefused) {
  const std::string cases[] = {
      "\\",      "abc\\",    "\\n",   "\\t",   "\\X41",  "\\x",
      "\\x4",    "\\x4g",    "\\xg4", "\\x00", "a\\x00", std::string("\0", 1),
      "\\x00\\", "\\x00\\q", "\\0",   "\\ ",
  };
  for (const std::string& script : cases) {
    SCOPED_TRACE(script);
    EXPECT_THROW((void)ParseKeyScript(script), KeyScriptError);
  }
}

TEST(ParseKeyScript, ClickEscapesNeedBothNumbersInRangeAndTheSemicolon) {
  const char* const cases[] = {
      "\\m",       "\\m5",      "\\m5,",     "\\m5,6",         "\\m,6;",
      "\\m5;",     "\\m640,0;", "\\m0,480;", "\\m-1,0;",       "\\m5 ,6;",
      "\\m5,6,7;", "\\m1x,2;",  "\\mx;",     "\\m99999999,0;", "\\x00\\m1,2;",
  };
  for (const char* script : cases) {
    SCOPED_TRACE(script);
    EXPECT_THROW((void)ParseKeyScript(script), KeyScriptError);
  }
}

}  // namespace
}  // namespace ebsim
