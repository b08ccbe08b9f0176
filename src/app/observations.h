#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "core/simulation/epoch_scale.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/screen_texts.h"
#include "services/observed_columns.h"

namespace ebsim {

// The folder of the shipped tables of observations, inside the data folder.
inline constexpr const char* kObservationsFolder = "observations";

// Where --observed NAME finds the shipped table NAME.csv: in the observations
// folder of the working directory (the data folder chosen), else in that of
// the folder above it when that is a data folder too (holds a Config.ecl: a
// language's folder lies inside the data), else in that of the installed data. ProgramError 53
// naming the places looked in, and the tables there are, when none holds it.
[[nodiscard]] std::filesystem::path ShippedObservationsFile(const std::string& name);

// A path as --observed takes it: a plain name (letters, digits, - and _) is a
// shipped table, anything else a file.
[[nodiscard]] bool NamesShippedTable(const std::string& observed);

// A given epoch as the fold takes it: in the curve's time scale, with what
// the user is told of it ("" when it is used as given).
struct EpochInScale {
  double epoch_days;
  std::string note;
};

// `epoch` in the time scale of `curve`'s times. A time above 2e6 is a full
// Julian date, one below 1e5 a truncated one. A full date for a curve in
// BTJD (its time_scale, or `btjd` for a shipped table whose reader leaves it
// unnamed) is converted, with a note; a full date for truncated times of
// another or no scale, or a truncated epoch for times that are full dates,
// cannot be converted and is refused, naming both: a UsageError when the
// epoch was `typed` (--epoch), else ProgramError 65 (the table's own header
// disagrees with its times). Anything else is used as given.
[[nodiscard]] EpochInScale EpochInCurveScale(double epoch, const ObservedCurve& curve, bool btjd,
                                             bool typed);

// `curve` set up to be folded: on `epoch` (--epoch), else on the table's own,
// else on its default epoch (DefaultEpoch), each in the curve's scale
// (EpochInCurveScale: a --epoch refused is a UsageError, a table's own
// ProgramError 65), then carried by the table's period, else by
// `presetPeriod`, to the primary minimum nearest the middle of the data
// (CarriedEpoch). `shippedTable`: the curve is a shipped table, in BTJD.
[[nodiscard]] ObservedLight FoldedObservations(ObservedCurve curve, std::optional<double> epoch,
                                               std::optional<double> presetPeriod,
                                               bool shippedTable);

// The file or shipped table `observed`, read (ReadObservedFile, with `band`
// and `columns`) and set up to be folded (FoldedObservations).
[[nodiscard]] ObservedLight LoadObservations(const std::string& observed, const std::string& band,
                                             std::optional<double> epoch,
                                             std::optional<double> presetPeriod = std::nullopt,
                                             const ObservedColumns& columns = {});

// The observations the command line asks for, or none without --observed.
// `presetTable` is the table the --preset names ("" when it names none), for
// an --observed without a file; a preset without one is a UsageError.
// `presetPeriod` is the period the --preset types, if any.
[[nodiscard]] std::optional<ObservedLight> CommandLineObservations(
    const CommandLine& commandLine, const std::string& presetTable,
    std::optional<double> presetPeriod = std::nullopt);

// What the window's title and the page say when observations are loaded:
// "observations: CM Dra, 3412 points; press a colour to run", the note of
// the epoch after it when there is one; in the words of `texts`.
[[nodiscard]] std::string ObservationsLoadedText(const ObservedLight& observed,
                                                 const ScreenTexts& texts = ScreenTexts());

}  // namespace ebsim
