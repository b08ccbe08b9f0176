/*
 * Gets the window module's function table through one named entry point, checks its version, hands
 * it the program's stop-signal function and lets it build the platform.
 */
#include "program/window_platform.h"

#include <string>
#include <utility>

#include "core/program_error.h"
#include "frontends/window/window_module.h"
#include "services/program_module.h"
#include "services/stop_signal.h"

namespace ebsim {

std::unique_ptr<Platform> OpenWindowPlatform(const Framebuffer& surface,
                                             const WindowOptions& options,
                                             std::vector<std::string> keys, FileDropped fileDropped,
                                             const Notice& notice, const ScreenTexts* texts) {
  constexpr const char* kModuleFile = "ebsim-window.so";
  // The cast is unchecked: the signature written here must match the function the module exports
  // under this name.
  const auto entry = reinterpret_cast<const WindowModule* (*)()>(
      ProgramModuleEntry(kModuleFile, "ebsim_window_module", kInvalidArgument));
  const WindowModule& module = *entry();
  // Compared as text, not as pointers, and before any function in the table is called, since
  // another version may expect different argument types.
  if (std::string(module.version) != EBSIM_VERSION)
    throw ProgramError(kInvalidArgument, std::string("cannot load the module ") + kModuleFile +
                                             ": it is of ebsim " + module.version +
                                             ", the program of " + EBSIM_VERSION);
  // Set first, so the module already has it while makePlatform runs.
  module.takeStopSignalsFrom(&StopSignalReceived);
  return module.makePlatform(surface, options, std::move(keys), std::move(fileDropped), notice,
                             texts);
}

}  // namespace ebsim
