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

[[nodiscard]] std::string ScaleName(const ObservedCurve& curve) {
  return curve.time_scale.empty() ? "a scale the file does not name" : curve.time_scale;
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

EpochScale EpochInScaleOf(double epoch, const ObservedCurve& curve, bool btjd, bool typed) {
  const std::vector<double>& times = curve.time_days;
  if (times.empty() || !std::isfinite(epoch)) return {EpochScale::Kind::kAsGiven, epoch, ""};
  const bool fullTimes = times.front() > kFullJulianDate;
  const bool truncatedTimes = times.back() < kTruncatedDate;
  const bool fullEpoch = epoch > kFullJulianDate, truncatedEpoch = epoch < kTruncatedDate;
  const std::string given = (typed ? "the epoch " : "the table's epoch ") + DaysText(epoch);
  const std::string span = "the times of " + curve.source + " run from " + DaysText(times.front()) +
                           " to " + DaysText(times.back());
  if (fullEpoch && truncatedTimes) {
    if (curve.time_scale == "BTJD" || (curve.time_scale.empty() && btjd)) {
      const double converted = epoch - kBtjdOffsetDays;
      return {EpochScale::Kind::kConverted, converted,
              given + " is a Julian date: taken as " + DaysText(converted) +
                  " in BTJD (BJD - 2457000), the scale of " + curve.source};
    }
    return {EpochScale::Kind::kRefused, epoch,
            given + " is a Julian date, but " + span + " (" + ScaleName(curve) +
                ") and how far that scale is from Julian dates is not known; give the epoch in it"};
  }
  if (truncatedEpoch && fullTimes)
    return {EpochScale::Kind::kRefused, epoch,
            given + " is not a full Julian date, but " + span + " (" + ScaleName(curve) +
                "); give the epoch as a full date like them"};
  return {EpochScale::Kind::kAsGiven, epoch, ""};
}

}  // namespace ebsim
