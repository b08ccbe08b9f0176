#pragma once

#include "core/raster/graphics.h"
#include "core/simulation/system_params.h"

namespace ebsim {

// The ten arguments of one DrawPlotFrame call, in its order.
struct PlotFrameArgs {
  float left, top, width, height;
  float xMax, yMax, xMin, yMin;
  float xStep, yStep;
};

// The separation plot as the layout frames it: the stored frame, y ticks every a/5.
[[nodiscard]] PlotFrameArgs LayoutSeparationFrame(const SystemParams& params);
// The separation plot as the clear action frames it: the stored x range,
// y from -0.1 a to 2.1 a of the current a, y ticks every a/10.
[[nodiscard]] PlotFrameArgs ClearedSeparationFrame(const SystemParams& params);
// The light-curve plot (layout and clear alike): the stored x range, y from
// -(l1 + l2)/10 to 1.1 (l1 + l2) of the current luminosities.
[[nodiscard]] PlotFrameArgs LightCurveFrame(const SystemParams& params);

// True when the graphics layer can take the frame's viewport and world window:
// the corners lie on the screen and make a rectangle, the world bounds are
// finite with a non-zero extent in both directions and the resulting scales are
// finite in single precision. A period of 0, l1 + l2 = 0, infinities and NaN
// fail this test.
[[nodiscard]] bool PlotFrameDrawable(const PlotFrameArgs& frame);

// Draws the frame when it is drawable and returns whether it did; an undrawable
// frame is skipped and leaves the screen, viewport and world window untouched.
bool DrawPlotFrameIfDrawable(Graphics& graphics, const PlotFrameArgs& frame);

}  // namespace ebsim
