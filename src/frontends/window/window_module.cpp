// The entry point of the window module (ebsim-window.so).
#include "frontends/window/window_module.h"

#include "services/stop_signal.h"

extern "C" const ebsim::WindowModule* ebsim_window_module() {
  static const ebsim::WindowModule module = {EBSIM_VERSION, &ebsim::TakeStopSignalsFrom,
                                             &ebsim::MakeWindowPlatform};
  return &module;
}
