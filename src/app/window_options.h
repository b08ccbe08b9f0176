#pragma once

namespace ebsim {

// How the window shows the screen, as the command line sets it.
struct WindowOptions {
  int scale = 0;  // 0: the largest integer scale that fits the display
  bool fullscreen = false;
  double run_seconds = 4.0;  // a run's steps are spread over this time; 0: as fast as possible
};

}  // namespace ebsim
