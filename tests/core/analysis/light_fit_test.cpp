#include "core/analysis/light_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/observations.h"
#include "app/presets.h"
#include "services/observed_file.h"
#include "support/portable_random.h"

namespace ebsim {
namespace {

// An eccentric pair with two unequal eclipses.
FitValues TrueValues() {
  FitValues values;
  values.r1 = 0.12;
  values.r2 = 0.08;
  values.iDeg = 87;
  values.share = 0.35;
  values.e = 0.1;
  values.wDeg = 60;
  values.epoch = 1000.3;
  values.period = 2.5;
  values.totalLight = 1;
  return values;
}

// The model's light at `points` times spread over 12 periods, with Gaussian
// noise of standard deviation `noise` from a generator seeded with `seed`.
ObservedCurve SyntheticCurve(const FitValues& values, int points, double noise, unsigned seed) {
  ObservedCurve curve;
  curve.name = "synthetic";
  for (int k = 0; k < points; ++k) curve.time_days.push_back(995 + 12 * values.period * k / points);
  std::vector<double> lights;
  ModelLights(values, curve.time_days, lights);
  PortableRandom random(seed);
  for (const double light : lights)
    curve.flux.push_back(static_cast<float>(light + random.Gauss(0, noise)));
  return curve;
}

// 20 % off every value: the radii, the share, e and w, the epoch by 20 % of
// the eclipses' width, and i by 20 % in cos i (20 % of i itself would leave
// no eclipse).
FitValues StartOff(const FitValues& truth) {
  FitValues start = truth;
  start.r1 *= 1.2;
  start.r2 *= 0.8;
  start.share *= 1.2;
  start.e *= 0.8;
  start.wDeg *= 1.2;
  start.epoch += 0.2 * (truth.r1 + truth.r2) / 3.14159 * truth.period;
  start.iDeg = std::acos(1.2 * std::cos(truth.iDeg * 3.14159265 / 180)) * 180 / 3.14159265;
  return start;
}

constexpr double kNoise = 0.002;

TEST(FitLight, RecoversTheValuesOfASyntheticCurveWithinThreeSigma) {
  const FitValues truth = TrueValues();
  const ObservedCurve curve = SyntheticCurve(truth, 4000, kNoise, 31);
  const FitValues start = StartOff(truth);
  const FitParameterSet free = DefaultFreeParameters(start);
  const FitResult result = FitLight(curve, start, free);
  EXPECT_EQ(result.ending, FitEnding::kConverged);
  EXPECT_EQ(result.points, 4000);
  EXPECT_NEAR(result.rms, kNoise, 0.1 * kNoise) << "the fit leaves the noise";
  for (const FitParameter parameter : kFitParameters) {
    const double fitted = ValueOf(result.values, parameter);
    if (!free.Has(parameter)) {
      EXPECT_EQ(fitted, ValueOf(start, parameter)) << FitParameterName(parameter);
      EXPECT_TRUE(std::isnan(result.sigma[static_cast<std::size_t>(parameter)]));
      continue;
    }
    const double sigma = result.sigma[static_cast<std::size_t>(parameter)];
    ASSERT_GT(sigma, 0) << FitParameterName(parameter);
    EXPECT_LT(std::fabs(fitted - ValueOf(truth, parameter)), 3 * sigma)
        << FitParameterName(parameter) << " = " << fitted << " +- " << sigma;
  }
  ASSERT_TRUE(result.strongestCorrelation.has_value());
  EXPECT_LE(std::fabs(result.strongestCorrelation->coefficient), 1);
}

// The sigmas say how far the values of 20 noisy copies of one curve scatter.
TEST(FitLight, SigmasMatchTheScatterOfTwentyNoisyCopies) {
  const FitValues truth = TrueValues();
  const FitParameterSet free = DefaultFreeParameters(truth);
  std::map<FitParameter, std::vector<double>> fitted, sigmas;
  for (unsigned copy = 0; copy < 20; ++copy) {
    const ObservedCurve curve = SyntheticCurve(truth, 2000, kNoise, 100 + copy);
    const FitResult result = FitLight(curve, StartOff(truth), free);
    ASSERT_EQ(result.ending, FitEnding::kConverged) << copy;
    for (const FitParameter parameter : kFitParameters) {
      if (!free.Has(parameter)) continue;
      fitted[parameter].push_back(ValueOf(result.values, parameter));
      sigmas[parameter].push_back(result.sigma[static_cast<std::size_t>(parameter)]);
    }
  }
  for (const auto& [parameter, values] : fitted) {
    double mean = 0, meanSigma = 0;
    for (const double value : values) mean += value / 20;
    for (const double sigma : sigmas[parameter]) meanSigma += sigma / 20;
    double variance = 0;
    for (const double value : values) variance += (value - mean) * (value - mean) / 19;
    const double scatter = std::sqrt(variance);
    EXPECT_LT(meanSigma, 1.5 * scatter) << FitParameterName(parameter);
    EXPECT_GT(meanSigma, scatter / 1.5) << FitParameterName(parameter);
  }
}

// Near a circular orbit w is barely seen by the light while e cos w (the
// eclipses' spacing) and e sin w (their widths) are: with e and w free the
// fit finds the orbit, and says w is undetermined where e is within its
// sigma of 0.
TEST(FitLight, FindsANearlyCircularOrbitWithEAndWFree) {
  FitValues slightly = TrueValues();
  slightly.e = 0.005;
  slightly.wDeg = 100;
  FitValues circular = TrueValues();
  circular.e = 0;
  circular.wDeg = 0;
  FitValues fromCircular = StartOff(slightly);
  fromCircular.e = 0;
  FitValues fromEccentric = StartOff(circular);
  fromEccentric.e = 0.01;
  fromEccentric.wDeg = 50;
  struct Case {
    const char* what;
    FitValues truth, start;
    unsigned seed;  // of the noise
    // Whether w gets a sigma; unset where that is the noise's to decide.
    std::optional<bool> wDetermined;
  };
  const Case cases[] = {
      {"e = 0.005, w = 100 from a start 20 % off", slightly, StartOff(slightly), 12, true},
      {"e = 0.005, w = 100 from a circular start", slightly, fromCircular, 12, true},
      {"a circular orbit from e = 0.01, w = 50", circular, fromEccentric, 12, std::nullopt},
      {"a circular orbit, e found within its sigma of 0", circular, fromEccentric, 3, false},
  };
  FitParameterSet free = DefaultFreeParameters(TrueValues());
  free.Add(FitParameter::kE);
  free.Add(FitParameter::kW);
  for (const Case& c : cases) {
    const ObservedCurve curve = SyntheticCurve(c.truth, 4000, kNoise, c.seed);
    const FitResult result = FitLight(curve, c.start, free);
    EXPECT_EQ(result.ending, FitEnding::kConverged) << c.what;
    EXPECT_GT(result.iterations, 2) << c.what;
    EXPECT_NEAR(result.rms, kNoise, 0.1 * kNoise) << c.what;
    const double e = result.values.e, w = result.values.wDeg;
    const double eSigma = result.sigma[static_cast<std::size_t>(FitParameter::kE)];
    const double wSigma = result.sigma[static_cast<std::size_t>(FitParameter::kW)];
    EXPECT_GE(w, 0) << c.what;
    EXPECT_LT(w, 360) << c.what;
    ASSERT_GT(eSigma, 0) << c.what;
    // The error of the fitted e cos w and e sin w, along e's direction and
    // across it.
    constexpr double kRadian = 3.14159265358979 / 180;
    const double dc = e * std::cos(w * kRadian) - c.truth.e * std::cos(c.truth.wDeg * kRadian);
    const double ds = e * std::sin(w * kRadian) - c.truth.e * std::sin(c.truth.wDeg * kRadian);
    // w has no sigma exactly where e is within its own of a circular orbit.
    EXPECT_EQ(std::isnan(wSigma), e < eSigma) << c.what << ": w = " << w << " +- " << wSigma;
    if (c.wDetermined) {
      EXPECT_EQ(!std::isnan(wSigma), *c.wDetermined) << c.what;
    }
    if (std::isnan(wSigma)) {
      EXPECT_LT(std::hypot(dc, ds), 3 * eSigma) << c.what << ": e = " << e << " +- " << eSigma;
      continue;
    }
    ASSERT_GT(wSigma, 0) << c.what;
    const double along = (dc * std::cos(w * kRadian) + ds * std::sin(w * kRadian));
    const double across = (ds * std::cos(w * kRadian) - dc * std::sin(w * kRadian));
    EXPECT_LT(std::fabs(along), 3 * eSigma) << c.what << ": e = " << e << " +- " << eSigma;
    EXPECT_LT(std::fabs(across), 3 * e * wSigma * kRadian)
        << c.what << ": w = " << w << " +- " << wSigma;
  }
}

TEST(FitLight, KeepsTheStartValuesWhereThereIsNothingToFit) {
  const FitValues truth = TrueValues();
  const ObservedCurve curve = SyntheticCurve(truth, 500, kNoise, 5);
  FitValues faceOn = truth;
  faceOn.iDeg = 40;
  FitValues noPeriod = truth;
  noPeriod.period = 0;
  struct Case {
    const char* what;
    ObservedCurve curve;
    FitValues start;
    FitParameterSet free;
    FitEnding ending;
  };
  const Case cases[] = {
      {"no observations", ObservedCurve{}, truth, DefaultFreeParameters(truth),
       FitEnding::kNoObservations},
      {"every value fixed", curve, truth, FitParameterSet{}, FitEnding::kNothingFree},
      {"no eclipse at the start", curve, faceOn, DefaultFreeParameters(faceOn),
       FitEnding::kNoEclipse},
      {"no period", curve, noPeriod, DefaultFreeParameters(noPeriod), FitEnding::kNoEclipse},
  };
  for (const Case& c : cases) {
    const FitResult result = FitLight(c.curve, c.start, c.free);
    EXPECT_EQ(result.ending, c.ending) << c.what;
    EXPECT_EQ(result.iterations, 0) << c.what;
    for (const FitParameter parameter : kFitParameters) {
      EXPECT_EQ(ValueOf(result.values, parameter), ValueOf(c.start, parameter)) << c.what;
      EXPECT_TRUE(std::isnan(result.sigma[static_cast<std::size_t>(parameter)])) << c.what;
    }
  }
}

// Observations that only a negative share of star 2 could give: the share
// goes to its bound and stays there, the other values converge.
TEST(FitLight, SaysWhichValueEndsAtABound) {
  FitValues beyond = TrueValues();
  beyond.share = -0.05;
  const ObservedCurve curve = SyntheticCurve(beyond, 3000, 1e-4, 8);
  FitValues start = TrueValues();
  start.share = 0.2;
  const FitResult result = FitLight(curve, start, DefaultFreeParameters(start));
  EXPECT_EQ(result.ending, FitEnding::kAtBound);
  ASSERT_TRUE(result.atBound.has_value());
  EXPECT_EQ(*result.atBound, FitParameter::kShare);
  EXPECT_EQ(result.values.share, BoundsOf(FitParameter::kShare).low);
  EXPECT_TRUE(std::isnan(result.sigma[static_cast<std::size_t>(FitParameter::kShare)]));
  EXPECT_GT(result.sigma[static_cast<std::size_t>(FitParameter::kR1)], 0);
}

// The callback sees the RMS of the best values so far, never rising, and
// stopping the fit there keeps those values.
TEST(FitLight, CallbackCanStopTheFitAndTheBestValuesSoFarAreKept) {
  const FitValues truth = TrueValues();
  const ObservedCurve curve = SyntheticCurve(truth, 2000, kNoise, 77);
  const FitValues start = StartOff(truth);
  const FitParameterSet free = DefaultFreeParameters(start);
  std::vector<FitProgress> seen;
  const FitResult whole = FitLight(curve, start, free, [&](const FitProgress& progress) {
    seen.push_back(progress);
    return true;
  });
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(static_cast<int>(seen.size()), whole.iterations);
  for (std::size_t k = 1; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].iteration, seen[k - 1].iteration + 1);
    EXPECT_LE(seen[k].rms, seen[k - 1].rms) << k;
  }
  EXPECT_LT(seen.back().rms, ModelRms(curve, start));

  FitProgress last{};
  const FitResult stopped = FitLight(curve, start, free, [&](const FitProgress& progress) {
    last = progress;
    return progress.iteration < 2;
  });
  EXPECT_EQ(stopped.ending, FitEnding::kStoppedByCallback);
  EXPECT_EQ(stopped.iterations, 2);
  EXPECT_EQ(stopped.rms, last.rms);
  EXPECT_EQ(stopped.rms, seen[1].rms) << "the same fit up to there";
  for (const FitParameter parameter : kFitParameters)
    EXPECT_EQ(ValueOf(stopped.values, parameter), ValueOf(last.values, parameter));
  EXPECT_LT(stopped.rms, ModelRms(curve, start));
  EXPECT_GT(stopped.sigma[static_cast<std::size_t>(FitParameter::kR2)], 0);
}

// The values a preset types, as the program stores them.
FitValues PresetValues(const Preset& preset, double epoch) {
  std::map<std::string, float> typed;
  const std::vector<std::string> keys = PresetKeys(preset);
  for (std::size_t at = 0; at < keys.size(); ++at) {
    const std::string& key = keys[at];
    std::string value;
    while (++at < keys.size() && keys[at] != "\r") value += keys[at];
    typed[key] = std::strtof(value.c_str(), nullptr);
  }
  FitValues values;
  values.r1 = typed.at("R");
  values.r2 = typed.at("r");
  values.totalLight = static_cast<double>(typed.at("L")) + typed.at("l");
  values.share = typed.at("l") / values.totalLight;
  values.iDeg = typed.at("i");
  values.e = typed.at("e");
  values.wDeg = typed.at("w");
  values.period = typed.at("t");
  values.epoch = epoch;
  return values;
}

// From the published values of each shipped star, disturbed, the fit ends
// at least as near the observations as the published values themselves.
TEST(FitLight, ShippedStarsFitAtLeastAsWellAsTheirPresets) {
  const std::string data = std::string(EBSIM_SOURCE_DIR) + "/data/";
  int tables = 0;
  for (const Preset& preset : ReadPresets(data + kPresetsFileName)) {
    if (preset.observed.empty()) continue;
    ++tables;
    ObservedCurve curve = ReadObservedFile(data + "observations/" + preset.observed + ".csv");
    const FitValues published = PresetValues(preset, 0);
    const ObservedLight observed =
        FoldedObservations(std::move(curve), std::nullopt, published.period, true);
    FitValues values = published;
    values.epoch = observed.epoch_days;
    const double publishedRms = ModelRms(observed.curve, values);
    FitValues start = values;
    start.r2 *= 1.2;
    start.iDeg -= 1.5;
    start.share += 0.1;
    const FitResult result = FitLight(observed.curve, start, DefaultFreeParameters(start));
    EXPECT_TRUE(result.ending == FitEnding::kConverged || result.ending == FitEnding::kAtBound)
        << preset.name << ": ending " << static_cast<int>(result.ending);
    EXPECT_LE(result.rms, publishedRms) << preset.name;
  }
  EXPECT_EQ(tables, 5);
}

}  // namespace
}  // namespace ebsim
