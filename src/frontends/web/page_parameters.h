#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/window_options.h"

namespace ebsim {

// The query parameters of the page's address, read into what the program
// takes. Each function takes the parameter's value as the page hands it over
// (already decoded by the browser; "" when the address does not have it).
// Nothing here calls the page, so the same code builds natively.

// ?keys=: the keys typed first, as ParseKeyScript reads them; KeyScriptError
// for a script that cannot be read.
[[nodiscard]] std::vector<std::string> PageKeys(const std::string& value);

// ?lang=: the language folder to start in, nullopt for the default language.
// Whether it is a plain code is checked where the folder is chosen
// (ChooseDataFolder).
[[nodiscard]] std::optional<std::string> PageLanguage(const std::string& value);

// ?run-seconds=: how long a run takes, kDefaultRunSeconds without the
// parameter; UsageError for anything but a number of seconds from 0 to 3600.
[[nodiscard]] double PageRunSeconds(const std::string& value);

}  // namespace ebsim
