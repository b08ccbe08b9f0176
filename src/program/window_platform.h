#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/window_options.h"
#include "core/platform.h"
#include "frontends/window/sdl_platform.h"

namespace ebsim {

// MakeWindowPlatform (frontends/window/sdl_platform.h) of the window module,
// ebsim-window.so, opened here the first time a window is asked for: a
// session without a window loads neither the module nor SDL2. A module that
// cannot be opened, or is of another version, is ProgramError
// kInvalidArgument (the window cannot be opened) naming it and why;
// std::bad_alloc for want of memory.
[[nodiscard]] std::unique_ptr<Platform> OpenWindowPlatform(
    const Framebuffer& surface, const WindowOptions& options, std::vector<std::string> keys,
    FileDropped fileDropped, const Notice& notice, const ScreenTexts* texts);

}  // namespace ebsim
