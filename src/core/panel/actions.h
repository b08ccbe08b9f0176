#pragma once

#include "core/panel/panel_controls.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// Pressed button, cleared field, EditField; stores the number (and the display
// text as a blank and the typed characters), raises the button, redraws the
// legend and finishes the pass. `button` is a kParameter control.
void EnterParameter(Simulator& sim, const PanelControl& button);

// As EnterParameter for an angle in degrees (a kAngle control); the legend is
// not redrawn, the typed text stays beside the button.
void EnterAngle(Simulator& sim, const PanelControl& button);

// Asks for e until the value lies in [0, 1); the earlier e is given up at once.
void EnterEccentricity(Simulator& sim);

// Marks the chosen palette button (a kColour control) pressed, sets the run
// colour and runs the sweep.
void ChooseColour(Simulator& sim, const PanelControl& button);

// Empties the four views: a tone, the clear button relabelled "cls", the small
// views and both plot frames (a frame the graphics layer cannot take is left
// out), then finishes the pass.
void ClearPlots(Simulator& sim);

}  // namespace ebsim
