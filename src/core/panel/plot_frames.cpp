#include "core/panel/plot_frames.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/numbers/checked_convert.h"
#include "core/panel/screen_regions.h"
#include "core/toolkit/plot_frame.h"

namespace ebsim {

namespace {

// A world range maps onto `pixels` pixels when its bounds are finite, differ,
// and give a finite non-zero scale however the difference is carried (single
// or extended precision).
[[nodiscard]] bool AxisUsable(float lo, float hi, long long pixels) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo == hi) return false;
  const float narrowExtent = std::fabs(hi - lo);
  const long double wideExtent = std::fabs(static_cast<long double>(hi) - lo);
  if (!std::isfinite(narrowExtent) || narrowExtent == 0) return false;
  const float narrowScale = static_cast<float>(pixels) / narrowExtent;
  const float wideScale = static_cast<float>(static_cast<long double>(pixels) / wideExtent);
  return std::isfinite(narrowScale) && narrowScale > 0 && std::isfinite(wideScale) && wideScale > 0;
}

// Number of pixels from corner a to corner b inclusive, when both round onto
// the screen range [0, limit] and differ.
[[nodiscard]] std::optional<long long> PixelSpan(long double a, long double b, long long limit) {
  const auto first = RoundHalfEven(a, 0, limit);
  const auto second = RoundHalfEven(b, 0, limit);
  if (!first || !second || *first == *second) return std::nullopt;
  return std::max(*first, *second) - std::min(*first, *second) + 1;
}

}  // namespace

PlotFrameArgs LayoutSeparationFrame(const SystemParams& p) {
  const SeparationFrame& f = p.separationFrame;
  return {f.left,
          f.top,
          f.width,
          f.height,
          f.xMax,
          f.yMax,
          f.xMin,
          f.yMin,
          static_cast<float>(static_cast<long double>(p.t) / 4),
          static_cast<float>(static_cast<long double>(p.a) / 5)};
}

PlotFrameArgs ClearedSeparationFrame(const SystemParams& p) {
  const SeparationFrame& f = p.separationFrame;
  return {f.left,
          f.top,
          f.width,
          f.height,
          f.xMax,
          static_cast<float>(static_cast<long double>(2.1) * p.a),
          f.xMin,
          static_cast<float>(static_cast<long double>(-0.1) * p.a),
          static_cast<float>(static_cast<long double>(p.t) / 4),
          static_cast<float>(static_cast<long double>(p.a) / 10)};
}

PlotFrameArgs LightCurveFrame(const SystemParams& p) {
  const SeparationFrame& f = p.separationFrame;
  const long double sum = static_cast<long double>(p.l1) + p.l2;
  // The frame takes its corner and the distance to the opposite corner.
  return {static_cast<float>(kLightCurvePlot.left),
          static_cast<float>(kLightCurvePlot.top),
          static_cast<float>(kLightCurvePlot.right - kLightCurvePlot.left),
          static_cast<float>(kLightCurvePlot.bottom - kLightCurvePlot.top),
          f.xMax,
          static_cast<float>(static_cast<long double>(1.1) * sum),
          f.xMin,
          static_cast<float>(-sum / 10),
          static_cast<float>(static_cast<long double>(p.t) / 4),
          static_cast<float>(sum / 10)};
}

bool PlotFrameDrawable(const PlotFrameArgs& frame) {
  const long double left = frame.left;
  const long double top = frame.top;
  const auto columns = PixelSpan(left, left + frame.width, kScreenWidth - 1);
  const auto rows = PixelSpan(top, top + frame.height, kScreenHeight - 1);
  if (!columns || !rows) return false;
  return AxisUsable(frame.xMin, frame.xMax, *columns) && AxisUsable(frame.yMin, frame.yMax, *rows);
}

bool DrawPlotFrameIfDrawable(Graphics& graphics, const PlotFrameArgs& frame) {
  if (!PlotFrameDrawable(frame)) return false;
  DrawPlotFrame(graphics, frame.left, frame.top, frame.width, frame.height, frame.xMax, frame.yMax,
                frame.xMin, frame.yMin, frame.xStep, frame.yStep);
  return true;
}

}  // namespace ebsim
