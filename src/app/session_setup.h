#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/session_ending.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The set-up of a session, the same for every front end that runs one (the
// program in a terminal or a window, the page): the state object, the
// folder it runs in, the observations and the screen they start on, the
// start-up on the front end's platform and the ending.

// The state object of a session, on the heap: its framebuffer is large.
[[nodiscard]] std::unique_ptr<Simulator> NewSimulator();

// Makes `folder` the working folder (the data folder chosen, -C's folder):
// ProgramError 76 naming the folder and the system's reason when it cannot.
void ChangeToFolder(const std::string& folder);

// What the observations of a session start with.
struct ObservationsStart {
  std::optional<ObservedLight> observed;   // the curve under the runs, none without
  Screen screen = Screen::kRuns;           // the screen shown first
  std::optional<FitParameterSet> fitFree;  // the values f frees; none: the fit's default
  std::optional<Challenge> challenge;
  // The period search's bounds in days; none: its own.
  std::optional<std::pair<double, double>> periodSearch;
};

// Gives the simulator its observations and their screen's start.
void StartObservations(Simulator& sim, ObservationsStart start);

// The platform a session runs on, the simulator's from the start-up until
// this object goes (after the display is put back and the files of the
// ending are written), whichever way the session ends.
class SessionPlatform {
 public:
  SessionPlatform(Simulator& sim, Platform& platform);
  SessionPlatform(const SessionPlatform&) = delete;
  SessionPlatform& operator=(const SessionPlatform&) = delete;
  ~SessionPlatform();

  // The start-up loop (StartUp) on the platform, to the exit key.
  void Run();

 private:
  Simulator& sim_;
};

// Runs `step`, turning every way it can end into an Ending (EndingOf).
template <typename Step>
[[nodiscard]] Ending RunGuarded(Step&& step) {
  try {
    step();
  } catch (...) {
    return EndingOf(std::current_exception());
  }
  return {};
}

}  // namespace ebsim
