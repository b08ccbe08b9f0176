#include "frontends/window/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ebsim {
namespace {

std::string Extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
std::string Character(int code) { return std::string(1, static_cast<char>(code)); }

struct KeyDownCase {
  const char* what;
  SDL_Keycode key;
  SDL_Scancode scancode;
  Uint16 modifiers;
  std::string expected;
  bool dropsText;
};

TEST(TranslateKeyDown, KeysBecomeThePcKeyTexts) {
  const KeyDownCase cases[] = {
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Character(13), false},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, Character(13), false},
      {"Shift+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LSHIFT, Character(13), false},
      {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, Character(10), true},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, Character(8), false},
      {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, Character(27), false},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, Character(9), false},
      {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_RSHIFT, Extended(15), false},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, Extended(59), false},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, Extended(68), false},
      {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, Extended(84), false},
      {"Ctrl+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_RCTRL, Extended(94), true},
      {"Alt+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT, Extended(104), true},
      {"Shift+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT, Extended(136), false},
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, Extended(71), false},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, Extended(72), false},
      {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, Extended(73), false},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, Extended(75), false},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, Extended(77), false},
      {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, Extended(79), false},
      {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, Extended(80), false},
      {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Extended(81), false},
      {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, Extended(82), false},
      {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, Extended(83), false},
      {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, Extended(115), true},
      {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, Extended(72), false},
      {"keypad . , Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, Extended(83),
       false},
      // With Num Lock on the keypad types digits through its text event.
      {"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, "", false},
      // Characters come with their text events, whatever the layout puts there.
      {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "", false},
      {"Shift+r", SDLK_r, SDL_SCANCODE_R, KMOD_LSHIFT, "", false},
      {"AltGr+q", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "", false},
      {"Caps Lock a", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, "", false},
      {"the Shift key itself", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, "", false},
      // Control codes by the layout's letter, Alt by the key's position.
      {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, Character(1), true},
      {"Ctrl+Shift+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, Character(26), true},
      {"Ctrl+A where the layout puts A on the Q key", SDLK_a, SDL_SCANCODE_Q, KMOD_LCTRL,
       Character(1), true},
      {"Ctrl+1", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, "", true},
      {"Alt+Q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, Extended(16), true},
      {"Alt+A on the Q key", SDLK_a, SDL_SCANCODE_Q, KMOD_LALT, Extended(16), true},
      {"Alt+M", SDLK_m, SDL_SCANCODE_M, KMOD_LALT, Extended(50), true},
      {"Alt+1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, Extended(120), true},
      {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, Extended(129), true},
      {"Alt+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LALT, Extended(14), true},
  };
  for (const KeyDownCase& c : cases) {
    const KeyPress press = TranslateKeyDown(c.key, c.scancode, c.modifiers, false);
    EXPECT_EQ(press.keyText, c.expected) << c.what;
    EXPECT_EQ(press.dropsText, c.dropsText) << c.what;
    EXPECT_FALSE(press.togglesFullscreen) << c.what;
  }
}

TEST(TranslateKeyDown, RepeatedKeysRepeatTheirText) {
  EXPECT_EQ(TranslateKeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true).keyText, Extended(80));
  EXPECT_EQ(TranslateKeyDown(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, true).keyText,
            Character(8));
}

struct ToggleCase {
  const char* what;
  SDL_Keycode key;
  SDL_Scancode scancode;
  Uint16 modifiers;
  bool repeat;
  bool toggles;
};

TEST(TranslateKeyDown, F11AndAltEnterToggleFullScreenAndNeverReachTheProgram) {
  const ToggleCase cases[] = {
      {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, false, true},
      {"Shift+F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_LSHIFT, false, true},
      {"F11 held down", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, true, false},
      {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false, true},
      {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT, false, true},
      {"Alt+Enter held down", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true, false},
  };
  for (const ToggleCase& c : cases) {
    const KeyPress press = TranslateKeyDown(c.key, c.scancode, c.modifiers, c.repeat);
    EXPECT_EQ(press.togglesFullscreen, c.toggles) << c.what;
    EXPECT_EQ(press.keyText, "") << c.what;
  }
}

TEST(TranslateKeyDown, F12AloneSavesAPictureAndNeverReachesTheProgram) {
  const KeyPress plain = TranslateKeyDown(SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, false);
  EXPECT_TRUE(plain.savesPicture);
  EXPECT_EQ(plain.keyText, "");
  const KeyPress held = TranslateKeyDown(SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, true);
  EXPECT_FALSE(held.savesPicture) << "held down it saves one picture, not one per repeat";
  EXPECT_EQ(held.keyText, "");
  const KeyPress shifted = TranslateKeyDown(SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT, false);
  EXPECT_FALSE(shifted.savesPicture);
  EXPECT_EQ(shifted.keyText, std::string("\0\x88", 2));
}

struct TextCase {
  const char* what;
  const char* utf8;
  std::vector<std::string> expected;
};

TEST(TranslateTextInput, EachCharacterBecomesOneKeyInCodePage437) {
  const TextCase cases[] = {
      {"a letter", "a", {"a"}},
      {"a capital", "R", {"R"}},
      {"a digit", "3", {"3"}},
      {"a sign", ".", {"."}},
      {"a blank", " ", {" "}},
      {"several characters of one event", "1e3", {"1", "e", "3"}},
      {"an accented letter", "\xC3\xA9", {Character(0x82)}},
      {"the German sharp s", "\xC3\x9F", {Character(0xE1)}},
      {"the pound sign", "\xC2\xA3", {Character(0x9C)}},
      {"the degree sign", "\xC2\xB0", {Character(0xF8)}},
      {"the small pi", "\xCF\x80", {Character(0xE3)}},
      {"a box corner", "\xE2\x94\x8C", {Character(0xDA)}},
      {"the no-break space", "\xC2\xA0", {Character(0xFF)}},
      {"a character the code page lacks", "\xE2\x82\xAC", {}},
      {"an emoji between two letters", "x\xF0\x9F\x98\x80y", {"x", "y"}},
      {"a malformed sequence", "\xC3z", {"z"}},
      {"an overlong slash", "\xC0\xAF", {}},
      {"a control character", "\x7F", {}},
      {"nothing", "", {}},
  };
  for (const TextCase& c : cases) EXPECT_EQ(TranslateTextInput(c.utf8), c.expected) << c.what;
  EXPECT_TRUE(TranslateTextInput(nullptr).empty());
}

}  // namespace
}  // namespace ebsim
