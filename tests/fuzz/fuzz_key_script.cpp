// The key-script syntax over arbitrary bytes, click escapes included. A script
// either reads as keys or is refused with a KeyScriptError that says why (and
// --keys refuses it the same way, as a usage error); nothing else happens.
//
// Read keys are each a byte, an extended key (a byte 0 and a scan code) or a
// click inside the surface. Written back as a script, once with every key
// escaped and once with every byte raw that may stand raw, they read as the
// very same keys, clicks included.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/key_script.h"
#include "core/panel/click_text.h"
#include "core/raster/graphics.h"
#include "fuzz_support.h"

namespace {

using ebsim::fuzz::Fail;

enum class Style { kEscaped, kRaw };

[[nodiscard]] std::string HexEscape(char c) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(c));
  return text;
}

// One byte of a script. A backslash is always escaped; in the raw style every
// other byte stands as it is (a raw byte 0 starts an extended key as \x00
// does). The escaped style uses the named escapes where there are some.
[[nodiscard]] std::string ScriptByte(char c, Style style) {
  if (c == '\\') return "\\\\";
  if (style == Style::kRaw) return std::string(1, c);
  switch (c) {
    case '\r':
      return "\\r";
    case '\b':
      return "\\b";
    case '\x1b':
      return "\\e";
    default:
      return HexEscape(c);
  }
}

[[nodiscard]] std::string Script(const std::vector<std::string>& keys, Style style) {
  std::string script;
  for (const std::string& key : keys) {
    if (const auto click = ebsim::ClickFromText(key)) {
      script += "\\m" + std::to_string(click->x) + "," + std::to_string(click->y) + ";";
    } else if (key.size() == 2) {
      script += (style == Style::kRaw ? std::string(1, '\0') : "\\x00") + ScriptByte(key[1], style);
    } else {
      script += ScriptByte(key[0], style);
    }
  }
  return script;
}

void CheckKey(const std::string& key) {
  if (const auto click = ebsim::ClickFromText(key)) {
    if (click->x < 0 || click->x >= ebsim::kScreenWidth || click->y < 0 ||
        click->y >= ebsim::kScreenHeight)
      Fail("a click outside the surface: ", click->x, ",", click->y);
    return;
  }
  if (key.size() == 1) {
    if (key[0] == '\0') Fail("a byte 0 without its scan code");
    return;
  }
  if (key.size() != 2 || key[0] != '\0') Fail("a key text that is no key: ", key.size(), " bytes");
}

// --keys with the same script: the same keys, or a usage error naming --keys.
void CheckCommandLine(const std::string& script, const std::vector<std::string>* keys) {
  try {
    const ebsim::CommandLine line = ebsim::ParseCommandLine({"--headless", "--keys", script});
    if (keys == nullptr) Fail("--keys took a script the key-script reader refuses");
    if (line.keys != *keys) Fail("--keys read other keys than the key-script reader");
  } catch (const ebsim::UsageError& error) {
    if (keys != nullptr) Fail("--keys refused a script that reads: ", error.what());
    if (std::string(error.what()).find("--keys") == std::string::npos)
      Fail("a refused --keys script without the option's name: ", error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keys;
  try {
    keys = ebsim::ParseKeyScript(script);
  } catch (const ebsim::KeyScriptError& error) {
    if (std::string(error.what()).empty()) Fail("a refused key script without a message");
    CheckCommandLine(script, nullptr);
    return 0;
  }
  if (keys.size() > script.size()) Fail("more keys than bytes");
  for (const std::string& key : keys) CheckKey(key);
  for (const Style style : {Style::kEscaped, Style::kRaw}) {
    const std::string again = Script(keys, style);
    std::vector<std::string> reread;
    try {
      reread = ebsim::ParseKeyScript(again);
    } catch (const ebsim::KeyScriptError& error) {
      Fail("the keys written back are refused: ", error.what());
    }
    if (reread != keys) Fail("the keys written back read as other keys");
  }
  CheckCommandLine(script, &keys);
  return 0;
}
