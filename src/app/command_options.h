#pragma once

#include <string>
#include <vector>

namespace ebsim {

// What the parts of the command line share among themselves (the parser,
// its help text and the reading of the key file); not for the front ends.

// An option as --help shows it: its name with its value ("--keys TEXT") and
// its help, lines separated by '\n'; in the order of the parser's table.
struct OptionHelp {
  std::string named;
  std::string help;
};
[[nodiscard]] std::vector<OptionHelp> OptionHelps();

// The keys of a key script; UsageError naming `origin` ("--keys") when an
// escape is bad.
[[nodiscard]] std::vector<std::string> KeysFromScript(const std::string& script,
                                                      const std::string& origin);

}  // namespace ebsim
