#pragma once

#include <memory>

#include "platform/platform.h"

namespace ebsim {

struct WindowOptions {
  int scale = 0;  // 0: the largest integer scale that fits the display
  bool fullscreen = false;
  double run_seconds = 4.0;  // a run's steps are spread over this time; 0: as fast as possible
};

// The real window. Throws ProgramError when no display can be opened.
[[nodiscard]] std::unique_ptr<Platform> MakeWindowPlatform(const Framebuffer& surface,
                                                           const WindowOptions& options);

}  // namespace ebsim
