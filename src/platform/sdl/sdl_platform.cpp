#include "platform/sdl/sdl_platform.h"

#include "platform/program_error.h"

namespace ebsim {

// Placeholder until the window is in.
std::unique_ptr<Platform> MakeWindowPlatform(const Framebuffer& /*surface*/,
                                             const WindowOptions& /*options*/) {
  throw ProgramError(kInvalidArgument, "the window is not available in this build");
}

}  // namespace ebsim
