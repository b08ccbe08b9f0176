#include "app/observations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "app/data_folder.h"
#include "app/start_up.h"
#include "core/program_error.h"
#include "services/observed_file.h"

namespace ebsim {
namespace {

namespace fs = std::filesystem;

// The shipped tables of a folder, by name, for a message.
[[nodiscard]] std::string TablesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".csv") names.push_back(it->path().stem().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A time above this is a full Julian date (JD 2e6 is in the year 763);
// one below kTruncatedDate is one with its leading digits taken off.
constexpr double kFullJulianDate = 2e6;
constexpr double kTruncatedDate = 1e5;

// A time for a message: to a millionth of a day, without trailing zeros.
[[nodiscard]] std::string Days(double days) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", days);
  std::string days_text = text;
  while (days_text.size() > 1 && days_text.back() == '0') days_text.pop_back();
  if (days_text.back() == '.') days_text.pop_back();
  return days_text;
}

[[nodiscard]] std::string ScaleName(const ObservedCurve& curve) {
  return curve.time_scale.empty() ? "a scale the file does not name" : curve.time_scale;
}

}  // namespace

bool NamesShippedTable(const std::string& observed) { return IsPlainLanguageCode(observed); }

fs::path ShippedObservationsFile(const std::string& name) {
  // Only data folders: the folder above is one when a language's folder lies
  // in it, and never a folder anyone may fill merely for being above.
  const fs::path here = fs::current_path();
  std::vector<fs::path> folders = {here / kObservationsFolder};
  std::error_code ignored;
  if (fs::is_regular_file(here.parent_path() / kConfigFileName, ignored))
    folders.push_back(here.parent_path() / kObservationsFolder);
  folders.push_back(InstalledDataFolder() / kObservationsFolder);
  std::string lookedIn;
  std::string tables;
  std::vector<fs::path> seen;
  for (const fs::path& each : folders) {
    const fs::path folder = each.lexically_normal();
    // The installed data may be the working folder itself (the page's is).
    if (std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    std::error_code error;
    const fs::path file = folder / (name + ".csv");
    if (fs::is_regular_file(file, error)) return file;
    lookedIn += (lookedIn.empty() ? "" : ", ") + folder.string();
    if (tables.empty()) tables = TablesIn(folder);
  }
  throw ProgramError(kFileNotFound, "there is no shipped table of observations '" + name +
                                        "' (looked in " + lookedIn + ")" +
                                        (tables.empty() ? "" : "; the tables are: " + tables));
}

EpochInScale EpochInCurveScale(double epoch, const ObservedCurve& curve, bool btjd, bool typed) {
  const std::vector<double>& times = curve.time_days;
  if (times.empty() || !std::isfinite(epoch)) return {epoch, ""};
  const bool fullTimes = times.front() > kFullJulianDate;
  const bool truncatedTimes = times.back() < kTruncatedDate;
  const bool fullEpoch = epoch > kFullJulianDate, truncatedEpoch = epoch < kTruncatedDate;
  const std::string given = (typed ? "the epoch " : "the table's epoch ") + Days(epoch);
  const std::string span = "the times of " + curve.source + " run from " + Days(times.front()) +
                           " to " + Days(times.back());
  const auto refuse = [&](const std::string& message) {
    if (typed) throw UsageError(message);
    throw ProgramError(kBadObservations, message);
  };
  if (fullEpoch && truncatedTimes) {
    if (curve.time_scale == "BTJD" || (curve.time_scale.empty() && btjd)) {
      const double converted = epoch - kBtjdOffsetDays;
      return {converted, given + " is a Julian date: taken as " + Days(converted) +
                             " in BTJD (BJD - 2457000), the scale of " + curve.source};
    }
    refuse(given + " is a Julian date, but " + span + " (" + ScaleName(curve) +
           ") and how far that scale is from Julian dates is not known; give the epoch in it");
  }
  if (truncatedEpoch && fullTimes)
    refuse(given + " is not a full Julian date, but " + span + " (" + ScaleName(curve) +
           "); give the epoch as a full date like them");
  return {epoch, ""};
}

ObservedLight FoldedObservations(ObservedCurve curve, std::optional<double> epoch,
                                 std::optional<double> presetPeriod, bool shippedTable) {
  ObservedLight light;
  const std::optional<double> period = curve.period_days ? curve.period_days : presetPeriod;
  double given = 0;
  if (epoch || curve.epoch_days) {
    const EpochInScale inScale = EpochInCurveScale(epoch ? *epoch : *curve.epoch_days, curve,
                                                   shippedTable, epoch.has_value());
    given = inScale.epoch_days;
    light.note = inScale.note;
  } else {
    given = DefaultEpoch(curve, period);
  }
  light.epoch_days = CarriedEpoch(given, period, curve);
  light.curve = std::move(curve);
  return light;
}

ObservedLight LoadObservations(const std::string& observed, const std::string& band,
                               std::optional<double> epoch, std::optional<double> presetPeriod) {
  const bool shipped = NamesShippedTable(observed);
  const std::string path = shipped ? ShippedObservationsFile(observed).string() : observed;
  return FoldedObservations(ReadObservedFile(path, band), epoch, presetPeriod, shipped);
}

std::optional<ObservedLight> CommandLineObservations(const CommandLine& commandLine,
                                                     const std::string& presetTable,
                                                     std::optional<double> presetPeriod) {
  if (!commandLine.observed) return std::nullopt;
  std::string observed = *commandLine.observed;
  if (observed.empty()) {
    if (presetTable.empty())
      throw UsageError("the preset '" + commandLine.preset.value_or("") +
                       "' names no table of observations; give --observed FILE");
    observed = presetTable;
  }
  return LoadObservations(observed, commandLine.band, commandLine.epoch, presetPeriod);
}

std::string ObservationsLoadedText(const ObservedLight& observed) {
  // A title holds a line: a name the file makes longer is cut, on a whole
  // UTF-8 character.
  constexpr std::size_t kLongestName = 80;
  std::string name = observed.curve.name;
  if (name.size() > kLongestName) {
    std::size_t cut = kLongestName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut) + "...";
  }
  const std::size_t points = observed.curve.flux.size();
  return "observations: " + name + ", " + std::to_string(points) +
         (points == 1 ? " point" : " points") + "; press a colour to run" +
         (observed.note.empty() ? "" : "; " + observed.note);
}

}  // namespace ebsim
