#include "core/toolkit/plot_frame.h"

#include <optional>

#include "core/numbers/checked_convert.h"
#include "core/program_error.h"
#include "core/raster/graphics.h"

namespace ebsim {
namespace {

using Real = long double;

constexpr PaletteIndex kPlotFill = PaletteIndex::kLightGrey;
constexpr PaletteIndex kPlotFrame = PaletteIndex::kWhite;
constexpr PaletteIndex kAxisColour = PaletteIndex::kBlack;
constexpr PaletteIndex kTickColour = PaletteIndex::kWhite;

// A corner of the plot area: the sum rounded once, a half to the even neighbour.
int CornerPixel(float origin, float extent) {
  const std::optional<long long> corner =
      RoundHalfEven(static_cast<Real>(origin) + static_cast<Real>(extent), -32768, 32767);
  if (!corner) throw ProgramError(kInvalidArgument, "plot area corner out of range");
  return static_cast<int>(*corner);
}

enum class Axis { kHorizontal, kVertical };

// The loop test: a step of +0 or more counts upwards to the limit, a negative
// step downwards.
bool NotPassed(float v, float limit, float step) { return step < 0 ? v >= limit : v <= limit; }

// Ticks from start towards limit at multiples of step reached by repeated
// addition, each rounded to single precision.
void DrawTicks(Graphics& graphics, Axis axis, float start, float limit, float step) {
  if (!NotPassed(start, limit, step)) return;
  if (step != 0) {
    const Real passes = (static_cast<Real>(limit) - start) / step;
    if (!(passes <= static_cast<Real>(kMaxTickPasses))) return;
  }
  // Rounding can stretch a pass to no less than half a step, so this bound is
  // never reached while the counter advances; it only makes the end certain.
  const long hardLimit = 2 * kMaxTickPasses + 2;
  float v = start;
  for (long pass = 0; pass < hardLimit && NotPassed(v, limit, step); ++pass) {
    if (axis == Axis::kHorizontal) {
      graphics.SetPixel(v, 0, kTickColour);
    } else {
      graphics.SetPixel(0, v, kTickColour);
    }
    const float next = v + step;
    if (next == v) return;  // the counter no longer advances
    v = next;
  }
}

}  // namespace

void DrawPlotFrame(Graphics& graphics, float left, float top, float width, float height, float xMax,
                   float yMax, float xMin, float yMin, float xStep, float yStep) {
  graphics.SetViewport(CornerPixel(left, 0), CornerPixel(top, 0), CornerPixel(left, width),
                       CornerPixel(top, height), kPlotFill, kPlotFrame);
  graphics.SetWorldWindow(xMin, yMin, xMax, yMax, YAxis::kUp);
  graphics.DrawLine(0, yMin, 0, yMax, kAxisColour);
  graphics.DrawLine(xMin, 0, xMax, 0, kAxisColour);
  DrawTicks(graphics, Axis::kHorizontal, 0, xMax, xStep);
  DrawTicks(graphics, Axis::kHorizontal, xMin, 0, xStep);
  DrawTicks(graphics, Axis::kVertical, 0, yMax, yStep);
  DrawTicks(graphics, Axis::kVertical, yMin, 0, yStep);
}

}  // namespace ebsim
