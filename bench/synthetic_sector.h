#pragma once

#include <random>
#include <vector>

#include "core/analysis/light_model.h"
#include "core/simulation/observed_curve.h"

namespace ebsim {

// A pair like CM Dra's: small stars, a short period, a slightly eccentric
// orbit; its primary minimum at `epoch`.
inline FitValues CmDraLikePair(double epoch) {
  FitValues values;
  values.r1 = 0.067;
  values.r2 = 0.063;
  values.iDeg = 89.5;
  values.share = 0.47;
  values.e = 0.005;
  values.wDeg = 108;
  values.epoch = epoch;
  values.period = 1.2683892;
  values.totalLight = 1;
  return values;
}

// 20,000 points of the model of `values` at a two-minute cadence (some 28
// days from BTJD 1955.8), with noise of 0.002 from a fixed seed.
inline ObservedCurve TwoMinuteSector(const FitValues& values) {
  ObservedCurve curve;
  curve.name = "bench";
  for (int k = 0; k < 20000; ++k)
    curve.time_days.push_back(1955.8 + static_cast<double>(k) * 2 / (24 * 60));
  std::vector<double> lights;
  ModelLights(values, curve.time_days, lights);
  std::mt19937 random(2024);
  std::normal_distribution<double> noise(0, 0.002);
  for (const double light : lights) curve.flux.push_back(static_cast<float>(light + noise(random)));
  return curve;
}

}  // namespace ebsim
