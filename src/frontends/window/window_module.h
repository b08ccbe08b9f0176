#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/window_options.h"
#include "core/platform.h"
#include "frontends/window/sdl_platform.h"

namespace ebsim {

// What the window module (ebsim-window.so, with SDL2) gives the program:
// its version, which must be the program's, and MakeWindowPlatform. The
// module has copies of its own of the code it shares with the program; the
// one state they must share, the stop signal noted by the program's handler,
// is handed to it with takeStopSignalsFrom before the window opens.
struct WindowModule {
  const char* version;
  void (*takeStopSignalsFrom)(int (*received)());
  std::unique_ptr<Platform> (*makePlatform)(const Framebuffer& surface,
                                            const WindowOptions& options,
                                            std::vector<std::string> keys, FileDropped fileDropped,
                                            const Notice& notice, const ScreenTexts* texts);
};

}  // namespace ebsim

// The module's one entry point.
extern "C" const ebsim::WindowModule* ebsim_window_module();
