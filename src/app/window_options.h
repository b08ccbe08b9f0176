#pragma once

namespace ebsim {

// How long a run takes in the window and the page unless told otherwise, and
// the longest it may be told to take, in seconds.
inline constexpr double kDefaultRunSeconds = 4.0;
inline constexpr double kLongestRunSeconds = 3600;

// How the window shows the screen, as the command line sets it.
struct WindowOptions {
  int scale = 0;  // 0: the largest integer scale that fits the display
  bool fullscreen = false;
  double run_seconds =
      kDefaultRunSeconds;  // a run's steps are spread over this time; 0: as fast as possible
};

}  // namespace ebsim
