#include "core/simulation/system_params.h"

#include "core/simulation/stored_real.h"

namespace ebsim {

namespace {

// The fixed placement of the separation plot on the screen, in pixels: its
// corner and the distance to the opposite corner.
constexpr auto kSeparationLeft = static_cast<float>(kSeparationPlot.left);
constexpr auto kSeparationTop = static_cast<float>(kSeparationPlot.top);
constexpr auto kSeparationWidth = static_cast<float>(kSeparationPlot.right - kSeparationPlot.left);
constexpr auto kSeparationHeight = static_cast<float>(kSeparationPlot.bottom - kSeparationPlot.top);

// x from a tenth of a period before periastron to one period after it; y from
// a tenth of the semi-major axis below 0 to 2.1 times it (also the half-width
// of the sky view).
void FrameFromPeriodAndAxis(SystemParams& params) {
  SeparationFrame& frame = params.separationFrame;
  frame.left = kSeparationLeft;
  frame.top = kSeparationTop;
  frame.width = kSeparationWidth;
  frame.height = kSeparationHeight;
  frame.xMax = params.t;
  frame.yMax = StoreReal(static_cast<long double>(params.a) * DecimalConstant(2.1));
  frame.xMin = StoreReal(DecimalConstant(-0.1) * params.t);
  frame.yMin = StoreReal(-static_cast<long double>(params.a) / 10);
}

[[nodiscard]] float DegreesToRadians(float pi, float degrees) {
  return StoreReal(static_cast<long double>(pi) * degrees / 180);
}

}  // namespace

void SetDefaults(SystemParams& params) {
  params.pi = kProgramPi;
  params.t = 25;
  params.anomalyStart = 0;
  params.anomalyEnd = StoreReal(static_cast<long double>(params.pi) * 2);
  params.r1 = StoreReal(DecimalConstant(0.1));
  params.r1Text = ".1";
  params.r2 = StoreReal(DecimalConstant(0.01));
  params.r2Text = ".01";
  params.a = 1;
  params.e = StoreReal(DecimalConstant(0.001));
  params.w = params.i = params.o = 0;
  params.wDeg = params.iDeg = params.oDeg = 0;
  params.q = 50;
  params.l1 = 1;
  params.l1Text = " 1";
  params.l2 = 1;
  params.l2Text = " 1";
  FrameFromPeriodAndAxis(params);
}

void ApplyAngleRule(SystemParams& params) {
  params.w = DegreesToRadians(params.pi, params.wDeg);
  params.i = DegreesToRadians(params.pi, params.iDeg);
  params.o = DegreesToRadians(params.pi, params.oDeg);
}

void StartRun(SystemParams& params, RunState& run) {
  FrameFromPeriodAndAxis(params);
  const float larger = params.r2 >= params.r1 ? params.r2 : params.r1;
  run.eclipseScale = StoreReal(DecimalConstant(1.5) * larger);
}

}  // namespace ebsim
