#include "startup/program.h"

#include <cstdio>

#include "platform/program_error.h"
#include "simulation/simulator.h"
#include "startup/start_up.h"

namespace ebsim {

int ProgramMain(int /*argc*/, char** /*argv*/) {
  Simulator sim;
  try {
    StartUp(sim);
  } catch (const ProgramError& error) {
    std::fprintf(stderr, "ebsim: error %d: %s\n", error.code(), error.what());
    return error.code();
  } catch (const WindowClosed&) {
  } catch (const ScriptEnded&) {
  }
  return 0;
}

}  // namespace ebsim
