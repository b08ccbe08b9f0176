#include "core/panel/help_viewer.h"

namespace ebsim {

std::string QuoteShellArgument(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string HelpCommandLine(const std::string& helpFileName) {
  return "more -e -- " + QuoteShellArgument(helpFileName);
}

void ShowHelp(Simulator& sim, const std::string& helpFileName) {
  sim.graphics.ClearScreen();
  sim.platform().RunShellCommand(HelpCommandLine(helpFileName), sim.graphics);
  (void)sim.platform().ReadKey();
}

}  // namespace ebsim
