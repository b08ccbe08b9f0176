#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/panel/edit_field.h"
#include "core/raster/graphics.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// What a control of the panel does when its key is typed or it is clicked.
enum class ActionKind { kNone, kParameter, kAngle, kEccentricity, kColour, kClear, kExit, kHelp };

// A caption: a fixed text, or the interface text T(textIndex) when textIndex
// is 1 to 9.
struct Caption {
  std::string_view text;
  int textIndex = 0;
};

// The x range a click must lie strictly within to reach a control of one of
// the panel's two columns; the range is the column's, not the button's, so
// that a palette button is reached across the whole column.
struct PanelColumn {
  std::int16_t after, before;
};
inline constexpr PanelColumn kLeftColumn{520, 567};
inline constexpr PanelColumn kRightColumn{570, 615};

// The entry a control opens: where the typed text shows, the value it sets,
// and the display text of the legend it sets too (nullptr: none).
struct ControlEntry {
  FieldBox field{};
  float SystemParams::*value = nullptr;
  std::string SystemParams::*displayText = nullptr;
};

// The run colour a palette button chooses and the sample line drawn beside
// it in that colour.
struct ColourChoice {
  PaletteIndex colour = PaletteIndex::kBlack;
  float lineX1 = 0, lineX2 = 0, lineY = 0;
};

// One control of the panel: its button, key, action, entry and captions.
// The layout draws it raised with `caption` in `captionColour`; its action
// shows it pressed with `pressed` in `pressedColour` and raises it again with
// `raised` in `captionColour`. A click reaches it within its column from the
// button's top to `reachBelow` rows under its bottom.
struct PanelControl {
  float x, y, width, height;  // the button, screen pixels (width as right minus left)
  std::string_view key;       // the command key, capitals distinct; "" for none
  ActionKind action;
  PanelColumn column;
  Caption caption;
  PaletteIndex captionColour;
  Caption pressed{}, raised{};
  PaletteIndex pressedColour = PaletteIndex::kBlack;
  ControlEntry entry{};
  ColourChoice choice{};
  std::int16_t reachBelow = 0;
};

// Every control of the runs' screen, in the order the layout draws them.
// The caption button right of the t button opens the help, as the help key
// does; the wide bar under them and the "-a-" button do nothing. The t
// button is reached down to the wide bar's top edge.
// clang-format off
inline constexpr std::array<PanelControl, 23> kPanelControls = {{
    // The button, key, action, column, caption and its colour; under them, for a
    // control that acts, its pressed and raised captions, the pressed colour, the
    // entry (field, value, display text), the colour choice and reachBelow.
    {522, 215, 45, 15, "R", ActionKind::kParameter, kLeftColumn, {"R1"}, PaletteIndex::kBlack,
        {"R1"}, {"R1"}, PaletteIndex::kBlue, {{535, 443, 36, 14}, &SystemParams::r1, &SystemParams::r1Text}},
    {570, 215, 45, 15, "L", ActionKind::kParameter, kRightColumn, {"L1"}, PaletteIndex::kBlack,
        {"L1"}, {"l1"}, PaletteIndex::kBlue, {{593, 443, 36, 14}, &SystemParams::l1, &SystemParams::l1Text}},
    {522, 233, 45, 15, "r", ActionKind::kParameter, kLeftColumn, {"R2"}, PaletteIndex::kBlack,
        {"R2"}, {"R2"}, PaletteIndex::kBlue, {{535, 457, 36, 14}, &SystemParams::r2, &SystemParams::r2Text}},
    {570, 233, 45, 15, "l", ActionKind::kParameter, kRightColumn, {"L2"}, PaletteIndex::kBlack,
        {"l2"}, {"l2"}, PaletteIndex::kBlue, {{593, 457, 36, 14}, &SystemParams::l2, &SystemParams::l2Text}},
    {522, 251, 45, 15, "", ActionKind::kNone, kLeftColumn, {"-a-"}, PaletteIndex::kBlack},
    {570, 251, 45, 15, "q", ActionKind::kParameter, kRightColumn, {"q"}, PaletteIndex::kBlack,
        {"q"}, {"q"}, PaletteIndex::kBlue, {{522, 430, 36, 14}, &SystemParams::q, nullptr}},
    {522, 269, 45, 15, "t", ActionKind::kParameter, kLeftColumn, {"t"}, PaletteIndex::kBlack,
        {"t"}, {"t"}, PaletteIndex::kBlue, {{522, 430, 36, 14}, &SystemParams::t, nullptr}, {}, 3},
    {570, 269, 45, 15, "a", ActionKind::kHelp, kRightColumn, {"", 9}, PaletteIndex::kWhite},
    {522, 287, 93, 10, "", ActionKind::kNone, kLeftColumn, {"", 8}, PaletteIndex::kWhite},
    {522, 300, 45, 15, "c", ActionKind::kClear, kLeftColumn, {"", 5}, PaletteIndex::kBlack,
        {"", 5}, {"cls"}, PaletteIndex::kBlue},
    {570, 300, 45, 15, "s", ActionKind::kExit, kRightColumn, {"", 4}, PaletteIndex::kBlack},
    // The palette: "1" to "4" the left column, "5" to "8" the right one.
    {530, 323, 10, 8, "1", ActionKind::kColour, kLeftColumn, {"1"}, PaletteIndex::kBlack,
        {"1"}, {"1"}, PaletteIndex::kRed, {}, {PaletteIndex::kBlack, 545, 565, 327}},
    {530, 333, 10, 8, "2", ActionKind::kColour, kLeftColumn, {"2"}, PaletteIndex::kBlack,
        {"2"}, {"2"}, PaletteIndex::kRed, {}, {PaletteIndex::kBlue, 545, 565, 337}},
    {530, 343, 10, 8, "3", ActionKind::kColour, kLeftColumn, {"3"}, PaletteIndex::kBlack,
        {"3"}, {"3"}, PaletteIndex::kRed, {}, {PaletteIndex::kGreen, 545, 565, 347}},
    {530, 353, 10, 8, "4", ActionKind::kColour, kLeftColumn, {"4"}, PaletteIndex::kBlack,
        {"4"}, {"4"}, PaletteIndex::kRed, {}, {PaletteIndex::kCyan, 545, 565, 357}},
    {575, 323, 10, 8, "5", ActionKind::kColour, kRightColumn, {"5"}, PaletteIndex::kBlack,
        {"5"}, {"5"}, PaletteIndex::kRed, {}, {PaletteIndex::kLightCyan, 590, 610, 327}},
    {575, 333, 10, 8, "6", ActionKind::kColour, kRightColumn, {"6"}, PaletteIndex::kBlack,
        {"6"}, {"6"}, PaletteIndex::kRed, {}, {PaletteIndex::kLightRed, 590, 610, 337}},
    {575, 343, 10, 8, "7", ActionKind::kColour, kRightColumn, {"7"}, PaletteIndex::kBlack,
        {"7"}, {"7"}, PaletteIndex::kRed, {}, {PaletteIndex::kLightMagenta, 590, 610, 347}},
    {575, 353, 10, 8, "8", ActionKind::kColour, kRightColumn, {"8"}, PaletteIndex::kBlack,
        {"8"}, {"8"}, PaletteIndex::kRed, {}, {PaletteIndex::kYellow, 590, 610, 357}},
    // The angles in degrees and e, with their fields beside the buttons.
    {522, 368, 35, 12, "w", ActionKind::kAngle, kLeftColumn, {"w"}, PaletteIndex::kBlue,
        {"w"}, {"w"}, PaletteIndex::kGreen, {{560, 368, 35, 12}, &SystemParams::wDeg, nullptr}},
    {522, 384, 35, 12, "i", ActionKind::kAngle, kLeftColumn, {"i"}, PaletteIndex::kBlue,
        {"i"}, {"i"}, PaletteIndex::kGreen, {{560, 384, 35, 12}, &SystemParams::iDeg, nullptr}},
    {522, 400, 35, 12, "o", ActionKind::kAngle, kLeftColumn, {"o"}, PaletteIndex::kBlue,
        {"o"}, {"o"}, PaletteIndex::kGreen, {{560, 400, 35, 12}, &SystemParams::oDeg, nullptr}},
    {522, 416, 35, 12, "e", ActionKind::kEccentricity, kLeftColumn, {"e"}, PaletteIndex::kBlue,
        {"e"}, {"e"}, PaletteIndex::kGreen, {{560, 416, 35, 12}, &SystemParams::e, nullptr}},
}};
// clang-format on

// The controls of one action, in table order: the first `N` found.
template <std::size_t N>
[[nodiscard]] constexpr std::array<const PanelControl*, N> ControlsOf(ActionKind action) {
  std::array<const PanelControl*, N> controls{};
  std::size_t found = 0;
  for (const PanelControl& control : kPanelControls)
    if (control.action == action && found < N) controls[found++] = &control;
  return controls;
}

// The eight palette buttons, "1" to "8".
inline constexpr std::array<const PanelControl*, 8> kPaletteControls =
    ControlsOf<8>(ActionKind::kColour);

// The shape of every entry field the actions open.
inline constexpr float kFieldVisibleChars = 4;
inline constexpr PaletteIndex kFieldInkColour = PaletteIndex::kRed;
inline constexpr PaletteIndex kFieldBackColour = PaletteIndex::kBlack;

// A control of a screen of its own (the observations screen, the analysis
// screen): its button, the key a click on it stands for, and the name of its
// caption among the screens' texts (drawn in the language of the session).
struct ScreenControl {
  ScreenRect button;
  std::string_view key;
  std::string_view caption;
  PaletteIndex captionColour;
};

// The control of `controls` whose button holds screen pixel (x, y), if any.
template <std::size_t N>
[[nodiscard]] const ScreenControl* ScreenControlAt(const std::array<ScreenControl, N>& controls,
                                                   int x, int y) {
  for (const ScreenControl& control : controls) {
    const ScreenRect& r = control.button;
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return &control;
  }
  return nullptr;
}

// Draws every control of a screen of its own raised.
void DrawScreenControls(Graphics& graphics, const ScreenTexts& texts, const ScreenControl* controls,
                        std::size_t count);
template <std::size_t N>
void DrawScreenControls(Graphics& graphics, const ScreenTexts& texts,
                        const std::array<ScreenControl, N>& controls) {
  DrawScreenControls(graphics, texts, controls.data(), N);
}

// The caption's text: its fixed text or the interface text it names.
[[nodiscard]] std::string_view CaptionText(const UiTexts& texts, const Caption& caption);

// The control whose key is exactly `keyText`, if any.
[[nodiscard]] const PanelControl* FindKey(std::string_view keyText);

// The control a key names; the key must be one of the table's.
[[nodiscard]] const PanelControl& ControlOfKey(std::string_view keyText);

// The first acting control whose column and rows hold the click, if any.
[[nodiscard]] const PanelControl* HitTest(std::int16_t x, std::int16_t y);

// The rows of the control a click reaches, inclusive.
[[nodiscard]] std::int16_t TargetTop(const PanelControl& control);
[[nodiscard]] std::int16_t TargetBottom(const PanelControl& control);

// The click a control's key stands for: a pixel of its target.
[[nodiscard]] VirtualClick KeyClick(const PanelControl& control);

}  // namespace ebsim
