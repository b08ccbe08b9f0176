#pragma once

#include <string>

#include "core/simulation/simulator.h"

namespace ebsim {

// A text as one argument of a POSIX shell command line: in single quotes,
// every single quote written as '\'' (end the quotes, a quoted quote, quote
// again). Blanks, $, ;, backquotes and the like inside stay plain characters.
[[nodiscard]] std::string QuoteShellArgument(const std::string& text);

// The command line that shows the help file page by page and waits for a key
// after each screenful: util-linux more, ending after the last page (-e) so
// that the key after it is the viewer's; the name one quoted argument after
// "--", so that a name beginning with "-" is no option.
[[nodiscard]] std::string HelpCommandLine(const std::string& helpFileName);

// Clears the screen, shows the help file page by page through the command
// shell, then waits for one key, which is not a command. Whether the file
// exists is not checked: the pager reports a missing one on the screen.
void ShowHelp(Simulator& sim, const std::string& helpFileName);

}  // namespace ebsim
