#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/raster/graphics.h"
#include "core/simulation/observations_screen_state.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/screen_texts.h"
#include "core/simulation/step_observer.h"
#include "core/simulation/system_params.h"
#include "core/simulation/typed_ahead.h"

namespace ebsim {

// The nine interface captions T(1) to T(9) of the texts file.
struct UiTexts {
  std::array<std::string, 9> entries;
  // k from 1 to 9.
  [[nodiscard]] const std::string& T(int k) const {
    return entries.at(static_cast<std::size_t>(k - 1));
  }
};

// A click position in screen pixels made from a command key.
struct VirtualClick {
  std::int16_t x = 0, y = 0;
  std::int16_t pending = 0;
};

// The last run's light curve, which the listen key plays: the run's number,
// the values it ran with, and its steps (time since periastron, light).
struct RunLight {
  long long run = 0;
  SystemParams params;
  std::vector<Point> steps;
};

// The one state object of a program: every record once, passed by reference.
// It lives as long as the program; a help restart keeps it (colour and the run
// state survive a restart, everything else is set up again).
struct Simulator {
  Graphics graphics;
  SystemParams params;
  RunState run;
  UiTexts texts;
  // The texts of the observations' screens and of the messages, in the
  // language of the data folder.
  ScreenTexts screenTexts;
  VirtualClick click;
  std::string helpFileName;
  // Told of every run's steps when set (the table of runs); not owned.
  StepObserver* stepObserver = nullptr;
  // A measured light curve that every run draws under its own and is
  // measured against; none in a session without observations.
  std::optional<ObservedLight> observed;
  // The runs started in this program, help restarts included: the number of
  // the run that draws now.
  long long runsStarted = 0;
  // How the last run with observations fit them; none before such a run.
  std::optional<RunFit> lastFit;
  // The last run's light curve; none before a run and after the plots are
  // cleared (the clear key, a restart).
  std::optional<RunLight> lastRunLight;
  // The observations screen, and which screen is shown.
  ObservationsScreenState observationsScreen;

  // The framebuffer of the screen that is shown: what the platform shows and
  // what a screenshot writes.
  [[nodiscard]] const Framebuffer& shownPixels() const {
    return observationsScreen.shown != Screen::kRuns ? observationsScreen.graphics.pixels()
                                                     : graphics.pixels();
  }

  // Keys the program types itself ahead of the platform's: a fit's values and
  // the run that shows them, then the keys typed while the fit ran.
  std::deque<std::string> typedAhead;

  // The platform, its keys behind those typed ahead.
  [[nodiscard]] Platform& platform() {
    if (platform_ == nullptr) throw std::logic_error("Simulator has no platform");
    typing_.Wrap(*platform_, typedAhead);
    return typing_;
  }

  // The platform a session runs on, from its start to its end; not owned.
  void AttachPlatform(Platform& platform) { platform_ = &platform; }
  void DetachPlatform() { platform_ = nullptr; }

 private:
  Platform* platform_ = nullptr;
  TypedAheadPlatform typing_;
};

}  // namespace ebsim
