#pragma once

#include "platform/graphics.h"

namespace ebsim {

// Empties a plot area to grey, frames it in white, sets its world window and
// draws the axes through the world origin with white tick pixels. The
// viewport and world window stay in force. The maxima come before the minima.
void DrawPlotFrame(Graphics& graphics, float left, float top, float width, float height,
                   float xMax, float yMax, float xMin, float yMin, float xStep, float yStep);

}  // namespace ebsim
