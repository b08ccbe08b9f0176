/*
 * Turns one period of light, from a model or from folded observations, into a row of tones. Both
 * paths first find one light per stretch of the period: the model is sampled at the middle of
 * each, the observations are averaged and their gaps bridged. They then share the step from light
 * to pitch. Input that gives no curve yields no tones.
 */
#include "core/simulation/heard_light.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/simulation/model_curve.h"
#include "core/tone.h"

namespace ebsim {
namespace {

[[nodiscard]] std::vector<ToneRequest> TonesOf(const std::vector<double>& lights,
                                               double fullLight) {
  std::vector<ToneRequest> tones;
  tones.reserve(lights.size());
  for (const double light : lights)
    tones.push_back(
        MakeToneRequest(static_cast<float>(HeardPitch(light, fullLight)), kHeardToneTicks));
  return tones;
}

[[nodiscard]] bool UsablePeriod(double period) { return std::isfinite(period) && period > 0; }

}  // namespace

double HeardPitch(double light, double fullLight) {
  const double octaves = kHeardOctavesPerFullLight * (light / fullLight - 1);
  // std::clamp would let a NaN through; infinities are left to it.
  if (std::isnan(octaves)) return kHeardLowestHz;
  return std::clamp(kHeardFullLightHz * std::exp2(octaves), kHeardLowestHz, kHeardHighestHz);
}

double HeardFullLight(const SystemParams& params) {
  const double full = static_cast<double>(params.l1) + params.l2;
  return std::isfinite(full) && full > 0 ? full : 1;
}

std::vector<ToneRequest> HeardModel(const std::vector<Point>& steps, double period,
                                    double fullLight, double tauFrom) {
  if (!UsablePeriod(period) || !std::isfinite(tauFrom)) return {};
  const ClosedModel model(steps, period);
  if (!model.valid()) return {};
  // The model holds one period from its first step on: every time is
  // brought into it.
  const double first = steps.front().x;
  std::vector<double> lights;
  std::size_t segment = 0;
  for (int k = 0; k < kHeardTones; ++k) {
    double since = tauFrom + (k + 0.5) / kHeardTones * period - first;
    // The floor also brings in times before the first step: with a period of 2, -0.5 becomes 1.5.
    since -= std::floor(since / period) * period;
    lights.push_back(model.At(first + since, segment));
  }
  return TonesOf(lights, fullLight);
}

std::vector<ToneRequest> HeardObservations(const std::vector<FoldedPoint>& points, double period,
                                           double fullLight, double tauFrom) {
  if (!UsablePeriod(period) || !std::isfinite(tauFrom)) return {};
  constexpr auto kStretches = static_cast<std::size_t>(kHeardTones);
  std::vector<double> sum(kStretches, 0);
  std::vector<int> count(kStretches, 0);
  for (const FoldedPoint& point : points) {
    // A NaN has no defined conversion to an index, and one such light would spoil its stretch's
    // mean.
    if (!std::isfinite(point.tau) || !std::isfinite(point.light)) continue;
    double phase = (point.tau - tauFrom) / period;
    phase -= std::floor(phase);
    // A tiny negative phase can round up to 1 above, which would index one past the last stretch.
    const auto k = std::min(kStretches - 1, static_cast<std::size_t>(phase * kHeardTones));
    sum[k] += point.light;
    ++count[k];
  }
  std::vector<std::size_t> filled;
  for (std::size_t k = 0; k < kStretches; ++k)
    if (count[k] > 0) filled.push_back(k);
  if (filled.empty()) return {};
  std::vector<double> lights(kStretches);
  for (const std::size_t k : filled) lights[k] = sum[k] / count[k];
  // Each gap between two stretches with points, round the period, by a
  // straight line between them.
  for (std::size_t f = 0; f < filled.size(); ++f) {
    const std::size_t from = filled[f];
    const std::size_t to = filled[(f + 1) % filled.size()];
    // From stretch 142 to 1 of 144 the gap is 3, so 143 and 0 lie one and two thirds of the way. A
    // single filled stretch gives 0, taken as the whole round, and its light goes to all the
    // others.
    const std::size_t gap = (to + kStretches - from) % kStretches;
    const std::size_t span = gap == 0 ? kStretches : gap;
    for (std::size_t step = 1; step < span; ++step) {
      const double share = static_cast<double>(step) / static_cast<double>(span);
      lights[(from + step) % kStretches] = lights[from] + (lights[to] - lights[from]) * share;
    }
  }
  return TonesOf(lights, fullLight);
}

}  // namespace ebsim
