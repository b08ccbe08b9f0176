#include "app/observations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "app/data_folder.h"
#include "app/start_up.h"
#include "core/program_error.h"
#include "core/simulation/epoch_scale.h"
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
    fs::path file = folder / (name + ".csv");
    if (fs::is_regular_file(file, error)) return file;
    lookedIn += (lookedIn.empty() ? "" : ", ") + folder.string();
    if (tables.empty()) tables = TablesIn(folder);
  }
  throw ProgramError(kFileNotFound, "there is no shipped table of observations '" + name +
                                        "' (looked in " + lookedIn + ")" +
                                        (tables.empty() ? "" : "; the tables are: " + tables));
}

EpochInScale EpochInCurveScale(double epoch, const ObservedCurve& curve, bool btjd, bool typed) {
  const EpochScale scale = EpochInScaleOf(epoch, curve, btjd, typed);
  if (scale.kind == EpochScale::Kind::kRefused) {
    if (typed) throw UsageError(scale.message);
    throw ProgramError(kBadObservations, scale.message);
  }
  return {scale.epoch_days, scale.message};
}

ObservedLight FoldedObservations(ObservedCurve curve, std::optional<double> epoch,
                                 std::optional<double> presetPeriod, bool shippedTable) {
  ObservedLight light;
  // The shipped tables are TESS light curves in BTJD, whether or not they say so.
  if (shippedTable && curve.time_scale.empty()) curve.time_scale = "BTJD";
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
  if (!curve.note.empty()) light.note = curve.note + (light.note.empty() ? "" : "; " + light.note);
  light.curve = std::move(curve);
  return light;
}

ObservedLight LoadObservations(const std::string& observed, const std::string& band,
                               std::optional<double> epoch, std::optional<double> presetPeriod,
                               const ObservedColumns& columns) {
  const bool shipped = NamesShippedTable(observed);
  const std::string path = shipped ? ShippedObservationsFile(observed).string() : observed;
  return FoldedObservations(ReadObservedFile(path, band, columns), epoch, presetPeriod, shipped);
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
  return LoadObservations(observed, commandLine.band, commandLine.epoch, presetPeriod,
                          commandLine.columns);
}

std::string ObservationsLoadedText(const ObservedLight& observed, const ScreenTexts& texts) {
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
  return texts("observations-loaded", {name, texts(points == 1 ? "one-point" : "points-loaded",
                                                   {std::to_string(points)})}) +
         (observed.note.empty() ? "" : "; " + observed.note);
}

}  // namespace ebsim
