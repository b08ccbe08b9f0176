#pragma once

#include "app/run_pacer.h"

namespace ebsim {

// What pacing a run needs of the front end that shows it.
class RunDisplay {
 public:
  using Clock = RunPacer::Clock;

  virtual ~RunDisplay() = default;

  // The time now.
  [[nodiscard]] virtual Clock::time_point Now() = 0;
  // Shows the surface as a frame; when a frame is shown, the front end tells
  // its pacer (FramePresented). A front end may pass over a surface it
  // already shows.
  virtual void Present() = 0;
  // Whether the display shows the surface as it is now. Asked once a step,
  // after its frame: nothing draws while a step waits.
  [[nodiscard]] virtual bool ShowsSurface() = 0;
  // Whether the display still shows what it showed last (a window uncovered
  // or resized must be drawn again). Asked at every turn of a step's wait.
  [[nodiscard]] virtual bool StillShown() = 0;
  // Waits `span` (more than zero) at most; something the front end must
  // look at (an event) may end the wait sooner.
  virtual void Wait(Clock::duration span) = 0;
  // The shortest wait worth making for a step's turn: a step due sooner goes
  // on at once, and the next steps make up for it. A frame due sooner is
  // waited for all the same. Zero: every wait is made.
  [[nodiscard]] virtual Clock::duration ShortestWait() const { return Clock::duration::zero(); }
  // A frame was shown at a step that waits for nothing: a front end whose
  // waits are the only times it hands back its thread (the page) does so here,
  // once a frame, so that the run is seen as it goes. Nothing by default.
  virtual void FrameShownWithoutWait() {}
};

// Paces step `step` (0-based) of `steps` of a run, just drawn at `now`: the
// pacer tells when the step is due (RunPacer::StepDone). A frame is shown
// when one is due and at the last step; then, while the step is ahead of
// its time, the display waits for its turn, showing the surface when a frame
// falls due meanwhile and the display does not show it (or lost it). The same
// in every front end that paces runs.
void PaceStep(RunPacer& pacer, long long step, long long steps, RunPacer::Clock::time_point now,
              RunDisplay& display);

}  // namespace ebsim
