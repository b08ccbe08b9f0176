#include "frontends/web/page_parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/command_line.h"
#include "app/key_script.h"

namespace ebsim {
std::vector<std::string> PageKeys(const std::string& value) { return ParseKeyScript(value); }

std::optional<std::string> PageLanguage(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

double PageRunSeconds(const std::string& value) {
  if (value.empty()) return kDefaultRunSeconds;
  return RunSecondsValue(value, "run-seconds");
}

}  // namespace ebsim
