#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/raster/graphics.h"

namespace ebsim {

// What the console needs of the platform it runs on while a command runs.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  // The next key text for the command (as PollKey gives it), or "" when there
  // is none now. `commandWaits()` tells whether the command waits for input:
  // its output has been quiet for a while, the terminal's foreground
  // processes sleep, one of them in a wait for input, and the keys handed out
  // before have been read. A window and a key script give their next key only
  // while the command waits, so that keys typed ahead of a command that ends
  // stay for what follows it. May throw (WindowClosed, ScriptEnded) to abandon
  // the command, which is then hung up and reaped before the exception goes on.
  virtual std::string NextKey(const std::function<bool()>& commandWaits) = 0;
  // Keys handed out that the command never read, oldest first; they go back to
  // the head of the keyboard queue, for ReadKey and the command loop.
  virtual void ReturnKeys(const std::vector<std::string>& keys) = 0;
  // The surface has changed: show it.
  virtual void Present() = 0;
};

struct ConsoleOptions {
  std::string interpreter;                // runs `interpreter -c command`
  std::chrono::milliseconds quiet{150};   // output silence before the command counts as waiting
  std::chrono::milliseconds present{16};  // shortest time between two presents
};

// The interpreter the environment names (see CommandInterpreter) and the usual pacing.
[[nodiscard]] ConsoleOptions DefaultConsoleOptions();

// Runs a command line through the command interpreter in a pseudo-terminal of
// 80 x 30 cells and returns when the interpreter has ended. Its output is drawn
// into the framebuffer in the 8 x 16 console font, starting at
// graphics.textPosition(), which afterwards holds where the output stopped;
// its keys come from the host. Raises ProgramError 53 or 7 when the
// interpreter cannot be started, 53 when no console font is installed.
void RunConsoleCommand(const std::string& command, Graphics& graphics, ConsoleHost& host,
                       const ConsoleOptions& options);
void RunConsoleCommand(const std::string& command, Graphics& graphics, ConsoleHost& host);

}  // namespace ebsim
