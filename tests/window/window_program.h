#pragma once

#include <string>

#include "window/child_process.h"
#include "window/virtual_display.h"

namespace ebsim::window {

// A data folder of the test's own, named after `name` and this process, so
// that frames do not change with the shipped captions and tests running side
// by side keep apart. `helpText` becomes its help file.
[[nodiscard]] std::string WriteDataFolder(const std::string& name, const std::string& helpText);

// A file of this process in the test output folder.
[[nodiscard]] std::string OutputPath(const std::string& name);

// How the program is started on `display`: the X11 video driver, no sound
// device, output to `outputPath`. The display libraries SDL loads at run time
// and unloads again when it quits (Xlib's input method, D-Bus) leave blocks
// that the leak checker reports without a stack, so leak checking is off in
// the window child; memory errors are still caught, and the core's leaks are
// checked headless.
[[nodiscard]] ChildProcess::Options WindowProgramOptions(const VirtualDisplay& display,
                                                         const std::string& outputPath);

}  // namespace ebsim::window
