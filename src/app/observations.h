#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "core/simulation/observed_fold.h"
#include "services/observed_columns.h"

namespace ebsim {

// The folder of the shipped tables of observations, inside the data folder.
inline constexpr const char* kObservationsFolder = "observations";

// Where --observed NAME finds the shipped table NAME.csv: in the observations
// folder of the working directory (the data folder chosen), else in that of
// the folder above it (a language's folder lies inside the data), else in
// that of the installed data. ProgramError 53 naming the places looked in,
// and the tables there are, when none holds it.
[[nodiscard]] std::filesystem::path ShippedObservationsFile(const std::string& name);

// A path as --observed takes it: a plain name (letters, digits, - and _) is a
// shipped table, anything else a file.
[[nodiscard]] bool NamesShippedTable(const std::string& observed);

// The file or shipped table `observed`, read (ReadObservedFile, with `band`
// and `columns`) and set up to be folded on `epoch`, else on its default epoch.
[[nodiscard]] ObservedLight LoadObservations(const std::string& observed, const std::string& band,
                                             std::optional<double> epoch,
                                             const ObservedColumns& columns = {});

// The observations the command line asks for, or none without --observed.
// `presetTable` is the table the --preset names ("" when it names none), for
// an --observed without a file; a preset without one is a UsageError.
[[nodiscard]] std::optional<ObservedLight> CommandLineObservations(const CommandLine& commandLine,
                                                                   const std::string& presetTable);

// What the window's title and the page say when observations are loaded:
// "observations: CM Dra, 3412 points; press a colour to run".
[[nodiscard]] std::string ObservationsLoadedText(const ObservedLight& observed);

}  // namespace ebsim
