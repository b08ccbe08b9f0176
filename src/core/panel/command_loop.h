#pragma once

#include <string_view>

#include "core/panel/panel_controls.h"
#include "core/panel/run_simulator.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// How a dispatched click leaves the pass.
enum class DispatchResult {
  kFinishPass,  // an action ran (or nothing was hit): the pass ends with FinishPass
  kRunEnded,    // a colour was chosen and its run has ended: straight to the next pass
  kExit,        // the exit button: RunSimulator ends at once
  kHelp,        // the caption button: the help, then a restart, as the help key
};

// Hit-tests the click (which must have been taken off `pending` by the caller)
// and carries out the action of the control it reaches.
DispatchResult DispatchClick(Simulator& sim);

// A key of the screens of their own (the screen key, the epoch, the fit, the
// period search, the minima, the searched period, the free values) where it
// acts on the screen shown: carried out. Returns whether it was one.
bool DispatchScreenKey(Simulator& sim, std::string_view key);

// The tail of a pass: the connect flag cleared and the angles brought from
// degrees to radians.
void FinishPass(Simulator& sim);

// Passes until the exit button (kExit) or the help key or caption button
// (kRestart). Expects the layout drawn. A screen key is carried out; a
// control's key sets the VirtualClick
// to a pixel of the control (KeyClick), the help key opens the help at once; a
// key text that is a click (ClickText) sets the VirtualClick to its position
// on the runs' screen; on a screen of its own a click on one of its controls
// is the control's key. Either VirtualClick is then hit-tested. A pass that found no key waiting
// hands over to the platform's Idle after FinishPass.
[[nodiscard]] SimulatorEnding CommandLoop(Simulator& sim);

}  // namespace ebsim
