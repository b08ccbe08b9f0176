#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace ebsim {

// What a key going down means to the program.
struct KeyPress {
  // The key text it gives: one character, or code 0 and a PC scan code for a
  // key without a character. Empty for a key whose character (if any) comes
  // with the text event that follows it, and for the full-screen toggle.
  std::string keyText;
  bool togglesFullscreen = false;  // F11, Alt+Enter: the window's own keys
  bool savesPicture = false;       // F12 alone: the window's own key too
  // With Ctrl or the left Alt held the key stands for itself, not for the
  // character the layout gives it: the text event it produces is not typed.
  bool dropsText = false;
};

// A key down event: `key` is the layout's key, `scancode` its position on the
// keyboard, `modifiers` the SDL modifier state. The right Alt is AltGr on many
// layouts and types characters, so only the left Alt counts as Alt.
//
// - Enter 13, Backspace 8, Escape 27, Tab 9 (with Ctrl or Alt as on a PC).
// - F1..F10 59..68, F12 134, Home 71, Up 72, PgUp 73, Left 75, Right 77,
//   End 79, Down 80, PgDn 81, Insert 82, Delete 83 as code 0 and the scan
//   code, with the PC's own codes for their Shift, Ctrl and Alt forms; the
//   keypad gives the same while Num Lock is off.
// - Ctrl+A..Ctrl+Z the control codes 1..26; Alt+letter, Alt+digit code 0
//   and the PC scan code of the key at that position.
// - F11 and Alt+Enter toggle full screen (not when repeated) and never reach
//   the program; nor does F12 without Shift, Ctrl or Alt, which saves a
//   picture of the screen (not when repeated).
[[nodiscard]] KeyPress TranslateKeyDown(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers,
                                        bool repeat);

// The key texts of a text input event (UTF-8, as typed with Shift and the
// layout): one per character, in code page 437; characters the code page
// lacks are dropped.
[[nodiscard]] std::vector<std::string> TranslateTextInput(const char* utf8);

}  // namespace ebsim
