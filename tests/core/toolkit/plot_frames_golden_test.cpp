#include <gtest/gtest.h>

#include "core/toolkit/plot_frame.h"
#include "support/golden.h"

namespace ebsim {
namespace {

// Both plots as the layout draws them with the default parameters: t = 25,
// a = 1 and l1 + l2 = 2.
TEST(PlotFrames, BothPlotsOfTheDefaultLayout) {
  const float t = 25;
  const float a = 1;
  const float light = 2;
  const float xMax = t;
  const float xMin = static_cast<float>(-0.1 * t);
  Graphics graphics;
  graphics.SetScreenMode(12);
  graphics.ClearScreen();
  DrawPlotFrame(graphics, 5, 20, 510, 255, xMax, static_cast<float>(2.1 * a), xMin, -a / 10, t / 4,
                a / 5);
  DrawPlotFrame(graphics, 5, 280, 510, 190, xMax, static_cast<float>(1.1 * light), xMin,
                -light / 10, t / 4, light / 10);
  ExpectMatchesGolden(graphics.pixels(), "plot_frames");
}

}  // namespace
}  // namespace ebsim
