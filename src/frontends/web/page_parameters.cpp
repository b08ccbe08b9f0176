#include "frontends/web/page_parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/command_line.h"
#include "app/key_script.h"

namespace ebsim {
namespace {

constexpr double kMostRunSeconds = 3600.0;

}  // namespace

std::vector<std::string> PageKeys(const std::string& value) { return ParseKeyScript(value); }

std::optional<std::string> PageLanguage(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

double PageRunSeconds(const std::string& value) {
  if (value.empty()) return kDefaultPageRunSeconds;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(value.c_str(), &end);
  if (errno != 0 || end == value.c_str() || *end != '\0' || !std::isfinite(seconds) ||
      seconds < 0 || seconds > kMostRunSeconds)
    throw UsageError("run-seconds needs a number of seconds from 0 to 3600, not '" + value + "'");
  return seconds;
}

}  // namespace ebsim
