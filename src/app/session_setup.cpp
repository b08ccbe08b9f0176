#include "app/session_setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/start_up.h"
#include "core/program_error.h"

namespace ebsim {

std::unique_ptr<Simulator> NewSimulator() { return std::make_unique<Simulator>(); }

void ChangeToFolder(const std::string& folder) {
  if (chdir(folder.c_str()) == 0) return;
  const int error = errno;
  throw ProgramError(kPathOrWriteError,
                     "cannot change to the folder '" + folder + "': " + std::strerror(error));
}

void StartObservations(Simulator& sim, ObservationsStart start) {
  sim.observed = std::move(start.observed);
  ObservationsScreenState& screen = sim.observationsScreen;
  screen.shown = start.screen;
  screen.fitFree = start.fitFree;
  screen.challenge = std::move(start.challenge);
  if (start.periodSearch) {
    screen.searchFrom_days = start.periodSearch->first;
    screen.searchTo_days = start.periodSearch->second;
  }
}

SessionPlatform::SessionPlatform(Simulator& sim, Platform& platform) : sim_(sim) {
  sim_.AttachPlatform(platform);
}

SessionPlatform::~SessionPlatform() { sim_.DetachPlatform(); }

void SessionPlatform::Run() { StartUp(sim_); }

}  // namespace ebsim
