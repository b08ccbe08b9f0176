#include "core/simulation/epoch_scale.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace ebsim {
namespace {

// A time above this is a full Julian date (JD 2e6 is in the year 763);
// one below kTruncatedDate is one with its leading digits taken off.
constexpr double kFullJulianDate = 2e6;
constexpr double kTruncatedDate = 1e5;

[[nodiscard]] std::string ScaleName(const ObservedCurve& curve, const ScreenTexts& texts) {
  return curve.time_scale.empty() ? texts("unnamed-scale") : curve.time_scale;
}

}  // namespace

std::string DaysText(double days) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", days);
  std::string days_text = text;
  while (days_text.size() > 1 && days_text.back() == '0') days_text.pop_back();
  if (days_text.back() == '.') days_text.pop_back();
  return days_text;
}

EpochScale EpochInScaleOf(double epoch, const ObservedCurve& curve, bool btjd, bool typed,
                          const ScreenTexts& texts) {
  const std::vector<double>& times = curve.time_days;
  if (times.empty() || !std::isfinite(epoch)) return {EpochScale::Kind::kAsGiven, epoch, ""};
  const bool fullTimes = times.front() > kFullJulianDate;
  const bool truncatedTimes = times.back() < kTruncatedDate;
  const bool fullEpoch = epoch > kFullJulianDate, truncatedEpoch = epoch < kTruncatedDate;
  // A table's own epoch is only told where the observations are read, on
  // the command line.
  const std::string given =
      typed ? texts("typed-epoch", {DaysText(epoch)}) : "the table's epoch " + DaysText(epoch);
  const std::string span =
      texts("times-span", {curve.source, DaysText(times.front()), DaysText(times.back())});
  if (fullEpoch && truncatedTimes) {
    if (curve.time_scale == "BTJD" || (curve.time_scale.empty() && btjd)) {
      const double converted = epoch - kBtjdOffsetDays;
      return {EpochScale::Kind::kConverted, converted,
              texts("epoch-converted", {given, DaysText(converted), curve.source})};
    }
    return {EpochScale::Kind::kRefused, epoch,
            texts("epoch-other-scale", {given, span, ScaleName(curve, texts)})};
  }
  if (truncatedEpoch && fullTimes)
    return {EpochScale::Kind::kRefused, epoch,
            texts("epoch-not-full", {given, span, ScaleName(curve, texts)})};
  return {EpochScale::Kind::kAsGiven, epoch, ""};
}

}  // namespace ebsim
