#include "frontends/window/key_translation.h"

#include <array>
#include <cstddef>

#include "core/text/cp437.h"

namespace ebsim {
namespace {

// A key text as a table holds it: nothing, one character, or an extended key.
struct KeyCode {
  enum Kind { kNone, kCharacter, kExtended } kind = kNone;
  int code = 0;
};
constexpr KeyCode C(int code) { return {KeyCode::kCharacter, code}; }
constexpr KeyCode X(int scanCode) { return {KeyCode::kExtended, scanCode}; }
constexpr KeyCode kNone{};

enum Modifier : std::size_t { kPlain, kShift, kCtrl, kAlt };

struct NamedKey {
  SDL_Scancode scancode;
  std::array<KeyCode, 4> codes;  // plain, Shift, Ctrl, Alt
  bool keypad = false;           // these give their codes only while Num Lock is off
};

// The keys that give no character of their own, by position, with the codes
// a PC keyboard gives for them.
constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_RETURN, {C(13), C(13), C(10), kNone}},
    {SDL_SCANCODE_KP_ENTER, {C(13), C(13), C(10), kNone}},
    {SDL_SCANCODE_BACKSPACE, {C(8), C(8), C(127), X(14)}},
    {SDL_SCANCODE_TAB, {C(9), X(15), X(148), X(165)}},
    {SDL_SCANCODE_ESCAPE, {C(27), C(27), C(27), X(1)}},
    {SDL_SCANCODE_F1, {X(59), X(84), X(94), X(104)}},
    {SDL_SCANCODE_F2, {X(60), X(85), X(95), X(105)}},
    {SDL_SCANCODE_F3, {X(61), X(86), X(96), X(106)}},
    {SDL_SCANCODE_F4, {X(62), X(87), X(97), X(107)}},
    {SDL_SCANCODE_F5, {X(63), X(88), X(98), X(108)}},
    {SDL_SCANCODE_F6, {X(64), X(89), X(99), X(109)}},
    {SDL_SCANCODE_F7, {X(65), X(90), X(100), X(110)}},
    {SDL_SCANCODE_F8, {X(66), X(91), X(101), X(111)}},
    {SDL_SCANCODE_F9, {X(67), X(92), X(102), X(112)}},
    {SDL_SCANCODE_F10, {X(68), X(93), X(103), X(113)}},
    {SDL_SCANCODE_F12, {X(134), X(136), X(138), X(140)}},
    {SDL_SCANCODE_HOME, {X(71), X(71), X(119), X(151)}},
    {SDL_SCANCODE_UP, {X(72), X(72), X(141), X(152)}},
    {SDL_SCANCODE_PAGEUP, {X(73), X(73), X(132), X(153)}},
    {SDL_SCANCODE_LEFT, {X(75), X(75), X(115), X(155)}},
    {SDL_SCANCODE_RIGHT, {X(77), X(77), X(116), X(157)}},
    {SDL_SCANCODE_END, {X(79), X(79), X(117), X(159)}},
    {SDL_SCANCODE_DOWN, {X(80), X(80), X(145), X(160)}},
    {SDL_SCANCODE_PAGEDOWN, {X(81), X(81), X(118), X(161)}},
    {SDL_SCANCODE_INSERT, {X(82), X(82), X(146), X(162)}},
    {SDL_SCANCODE_DELETE, {X(83), X(83), X(147), X(163)}},
    {SDL_SCANCODE_KP_7, {X(71), X(71), X(119), kNone}, true},
    {SDL_SCANCODE_KP_8, {X(72), X(72), X(141), kNone}, true},
    {SDL_SCANCODE_KP_9, {X(73), X(73), X(132), kNone}, true},
    {SDL_SCANCODE_KP_4, {X(75), X(75), X(115), kNone}, true},
    {SDL_SCANCODE_KP_6, {X(77), X(77), X(116), kNone}, true},
    {SDL_SCANCODE_KP_1, {X(79), X(79), X(117), kNone}, true},
    {SDL_SCANCODE_KP_2, {X(80), X(80), X(145), kNone}, true},
    {SDL_SCANCODE_KP_3, {X(81), X(81), X(118), kNone}, true},
    {SDL_SCANCODE_KP_0, {X(82), X(82), X(146), kNone}, true},
    {SDL_SCANCODE_KP_PERIOD, {X(83), X(83), X(147), kNone}, true},
};

struct AltKey {
  SDL_Scancode scancode;
  int scanCode;
};

// Alt with a letter or digit: the PC scan code of the key at that position.
constexpr AltKey kAltKeys[] = {
    {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_W, 17},       {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},      {SDL_SCANCODE_T, 20},       {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},      {SDL_SCANCODE_I, 23},       {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},      {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},      {SDL_SCANCODE_F, 33},       {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},      {SDL_SCANCODE_J, 36},       {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},      {SDL_SCANCODE_Z, 44},       {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},      {SDL_SCANCODE_V, 47},       {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},      {SDL_SCANCODE_M, 50},       {SDL_SCANCODE_1, 120},
    {SDL_SCANCODE_2, 121},     {SDL_SCANCODE_3, 122},      {SDL_SCANCODE_4, 123},
    {SDL_SCANCODE_5, 124},     {SDL_SCANCODE_6, 125},      {SDL_SCANCODE_7, 126},
    {SDL_SCANCODE_8, 127},     {SDL_SCANCODE_9, 128},      {SDL_SCANCODE_0, 129},
    {SDL_SCANCODE_MINUS, 130}, {SDL_SCANCODE_EQUALS, 131},
};

[[nodiscard]] std::string KeyText(KeyCode code) {
  switch (code.kind) {
    case KeyCode::kCharacter:
      return std::string(1, static_cast<char>(code.code));
    case KeyCode::kExtended:
      return std::string{'\0', static_cast<char>(code.code)};
    case KeyCode::kNone:
      break;
  }
  return "";
}

[[nodiscard]] Modifier ModifierOf(Uint16 modifiers) {
  if (modifiers & KMOD_LALT) return kAlt;
  if (modifiers & KMOD_CTRL) return kCtrl;
  if (modifiers & KMOD_SHIFT) return kShift;
  return kPlain;
}

[[nodiscard]] bool IsEnter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

[[nodiscard]] KeyCode NamedKeyCode(SDL_Scancode scancode, Uint16 modifiers, Modifier modifier) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.scancode != scancode) continue;
    if (named.keypad && (modifiers & KMOD_NUM)) return kNone;
    return named.codes[modifier];
  }
  return kNone;
}

[[nodiscard]] KeyCode AltKeyCode(SDL_Scancode scancode) {
  for (const AltKey& alt : kAltKeys)
    if (alt.scancode == scancode) return X(alt.scanCode);
  return kNone;
}

}  // namespace

KeyPress TranslateKeyDown(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers, bool repeat) {
  const Modifier modifier = ModifierOf(modifiers);
  KeyPress press;
  press.dropsText = modifier == kAlt || modifier == kCtrl;
  if (scancode == SDL_SCANCODE_F11 || (modifier == kAlt && IsEnter(scancode))) {
    press.togglesFullscreen = !repeat;
    return press;
  }
  if (scancode == SDL_SCANCODE_F12 && modifier == kPlain) {
    press.savesPicture = !repeat;
    return press;
  }
  KeyCode code = NamedKeyCode(scancode, modifiers, modifier);
  if (code.kind == KeyCode::kNone && modifier == kAlt) code = AltKeyCode(scancode);
  if (code.kind == KeyCode::kNone && modifier == kCtrl && key >= SDLK_a && key <= SDLK_z)
    code = C(static_cast<int>(key - SDLK_a) + 1);
  press.keyText = KeyText(code);
  return press;
}

std::vector<std::string> TranslateTextInput(const char* utf8) {
  std::vector<std::string> keys;
  if (utf8 == nullptr) return keys;
  for (const char character : Cp437FromUtf8(utf8)) keys.emplace_back(1, character);
  return keys;
}

}  // namespace ebsim
