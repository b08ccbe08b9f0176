#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ebsim {

struct WindowOptions {
  int scale = 0;  // 0: the largest integer scale that fits the display
  bool fullscreen = false;
  double run_seconds = 4.0;  // a run's steps are spread over this time; 0: as fast as possible
};

// The real window. Throws ProgramError when no display can be opened.
// `keys` (key texts as ParseKeyScript gives them) wait in the key queue from
// the start, as if typed before everything else; then the person carries on.
[[nodiscard]] std::unique_ptr<Platform> MakeWindowPlatform(const Framebuffer& surface,
                                                           const WindowOptions& options,
                                                           std::vector<std::string> keys = {});

}  // namespace ebsim
