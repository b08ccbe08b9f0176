#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/panel/run_simulator.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// A command key and the click it stands for; the help key makes no click.
struct KeyBinding {
  std::string_view key;
  std::int16_t x, y;
  bool help;
};

// Tested in this order against the whole key text, capitals distinct.
inline constexpr std::array<KeyBinding, 21> kKeyTable = {{
    {"w", 522, 369, false}, {"i", 522, 384, false}, {"o", 522, 400, false}, {"e", 522, 416, false},
    {"R", 522, 215, false}, {"r", 522, 233, false}, {"t", 522, 269, false}, {"c", 522, 300, false},
    {"L", 572, 215, false}, {"l", 572, 233, false}, {"q", 572, 251, false}, {"s", 572, 300, false},
    {"1", 522, 323, false}, {"2", 522, 333, false}, {"3", 522, 343, false}, {"4", 522, 353, false},
    {"5", 572, 323, false}, {"6", 572, 333, false}, {"7", 572, 343, false}, {"8", 572, 353, false},
    {"a", 0, 0, true},
}};

// What a hit button does; `index` picks the row of the action's button table
// (kParameterButtons, kAngleButtons, kPaletteButtons).
enum class ActionKind { kParameter, kAngle, kEccentricity, kColour, kClear, kExit, kHelp };

struct ClickRegion {
  int column;               // 1 or 2
  std::int16_t yFrom, yTo;  // inclusive
  ActionKind kind;
  int index;
};

// Within a column the ranges are tested in this order. No key reaches the
// last one, the caption button right of the t button: only a real click
// does, and it opens the help as the help key does.
inline constexpr std::array<ClickRegion, 21> kClickRegions = {{
    {1, 215, 230, ActionKind::kParameter, 0},  // r1
    {1, 233, 248, ActionKind::kParameter, 1},  // r2
    {1, 269, 287, ActionKind::kParameter, 2},  // t
    {1, 300, 315, ActionKind::kClear, 0},
    {1, 368, 380, ActionKind::kAngle, 0},  // w
    {1, 384, 396, ActionKind::kAngle, 1},  // i
    {1, 400, 412, ActionKind::kAngle, 2},  // o
    {1, 416, 428, ActionKind::kEccentricity, 0},
    {1, 323, 331, ActionKind::kColour, 0},  // palette "1"
    {1, 333, 341, ActionKind::kColour, 1},
    {1, 343, 351, ActionKind::kColour, 2},
    {1, 353, 361, ActionKind::kColour, 3},
    {2, 215, 230, ActionKind::kParameter, 3},  // l1
    {2, 233, 248, ActionKind::kParameter, 4},  // l2
    {2, 251, 266, ActionKind::kParameter, 5},  // q
    {2, 323, 331, ActionKind::kColour, 4},     // palette "5"
    {2, 333, 341, ActionKind::kColour, 5},
    {2, 343, 351, ActionKind::kColour, 6},
    {2, 353, 361, ActionKind::kColour, 7},
    {2, 300, 315, ActionKind::kExit, 0},
    {2, 269, 284, ActionKind::kHelp, 0},  // caption button
}};

// The binding whose key is exactly `keyText`, if any.
[[nodiscard]] const KeyBinding* FindKey(std::string_view keyText);

// Column 1 holds 520 < x < 567, column 2 holds 570 < x < 615; 0 for neither.
[[nodiscard]] int ClickColumn(std::int16_t x);

// The first region of the click's column whose y range holds the click.
[[nodiscard]] const ClickRegion* HitTest(std::int16_t x, std::int16_t y);

// How a dispatched click leaves the pass.
enum class DispatchResult {
  kFinishPass,  // an action ran (or nothing was hit): the pass ends with FinishPass
  kRunEnded,    // a colour was chosen and its run has ended: straight to the next pass
  kExit,        // the exit button: RunSimulator ends at once
  kHelp,        // the caption button: the help, then a restart, as the help key
};

// Hit-tests the click (which must have been taken off `pending` by the caller)
// and carries out the action of the region it falls in.
DispatchResult DispatchClick(Simulator& sim);

// The tail of a pass: the connect flag cleared and the angles brought from
// degrees to radians.
void FinishPass(Simulator& sim);

// Passes until the exit button (kExit) or the help key or caption button
// (kRestart). Expects the layout drawn. A key text that is a click (ClickText)
// sets the VirtualClick to its position, which is then hit-tested like a
// key's click. A pass that found no key waiting hands over to the platform's
// Idle after FinishPass.
[[nodiscard]] SimulatorEnding CommandLoop(Simulator& sim);

}  // namespace ebsim
