#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/panel/edit_field.h"
#include "core/panel/palette.h"
#include "core/raster/graphics.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// A button whose entry sets one parameter (and, for the radii and the
// luminosities, its display text in the legend).
struct ParameterButton {
  float x, y, width, height;
  std::string_view pressedLabel;
  FieldBox field;
  float SystemParams::*value;
  std::string SystemParams::*displayText;  // nullptr: the value has none
  std::string_view raisedLabel;
};

inline constexpr std::array<ParameterButton, 6> kParameterButtons = {{
    {522, 215, 45, 15, "R1", {535, 443, 36, 14}, &SystemParams::r1, &SystemParams::r1Text, "R1"},
    {522, 233, 45, 15, "R2", {535, 457, 36, 14}, &SystemParams::r2, &SystemParams::r2Text, "R2"},
    {522, 269, 45, 15, "t", {522, 430, 36, 14}, &SystemParams::t, nullptr, "t"},
    {570, 215, 45, 15, "L1", {593, 443, 36, 14}, &SystemParams::l1, &SystemParams::l1Text, "l1"},
    {570, 233, 45, 15, "l2", {593, 457, 36, 14}, &SystemParams::l2, &SystemParams::l2Text, "l2"},
    {570, 251, 45, 15, "q", {522, 430, 36, 14}, &SystemParams::q, nullptr, "q"},
}};
enum ParameterIndex : int { kR1Entry, kR2Entry, kTEntry, kL1Entry, kL2Entry, kQEntry };

// The w, i and o buttons: 35 x 12 at x 522, with their fields at x 560.
struct AngleButton {
  float y;
  std::string_view label;
  float SystemParams::*degrees;
};

inline constexpr std::array<AngleButton, 3> kAngleButtons = {{
    {368, "w", &SystemParams::wDeg},
    {384, "i", &SystemParams::iDeg},
    {400, "o", &SystemParams::oDeg},
}};
enum AngleIndex : int { kWEntry, kIEntry, kOEntry };

// The shape of every entry field the actions open.
inline constexpr float kFieldVisibleChars = 4;
inline constexpr float kFieldInkColour = colour::kRed;
inline constexpr float kFieldBackColour = colour::kBlack;

// Pressed button, cleared field, EditField; stores the number (and the display
// text as a blank and the typed characters), raises the button, redraws the
// legend and finishes the pass.
void EnterParameter(Simulator& sim, const ParameterButton& button);

// As EnterParameter for an angle in degrees; the legend is not redrawn, the
// typed text stays beside the button.
void EnterAngle(Simulator& sim, const AngleButton& button);

// Asks for e until the value lies in [0, 1); the earlier e is given up at once.
void EnterEccentricity(Simulator& sim);

// Marks the chosen palette button pressed, sets the run colour and runs the sweep.
void ChooseColour(Simulator& sim, const PaletteButton& button);

// Empties the four views: a tone, the clear button relabelled "cls", the small
// views and both plot frames (a frame the graphics layer cannot take is left
// out), then finishes the pass.
void ClearPlots(Simulator& sim);

}  // namespace ebsim
