#pragma once

#include "core/raster/graphics.h"

namespace ebsim {

// Empties a plot area to grey, frames it in white, sets its world window and
// draws the axes through the world origin with white tick pixels. The
// viewport and world window stay in force. The maxima come before the minima.
//
// The area's corners are round(left), round(top) and round(left + width),
// round(top + height), a half going to the even neighbour; a corner beyond
// the 16-bit range raises ProgramError 5 like any off-screen viewport. The
// caller makes sure the world window has a non-zero extent.
//
// Each tick loop counts from its start by repeated single-precision addition
// and ends in every case: when an addition no longer changes the counter, the
// tick there is drawn once and the loop stops (a step of 0 gives one tick at
// the start), and a part that would need more than kMaxTickPasses passes
// draws no ticks at all.
void DrawPlotFrame(Graphics& graphics, float left, float top, float width, float height, float xMax,
                   float yMax, float xMin, float yMin, float xStep, float yStep);

// Beyond this many passes a tick loop would only paint pixels it had painted
// already, many times over; such a part is left without ticks.
inline constexpr long kMaxTickPasses = 1L << 20;

}  // namespace ebsim
