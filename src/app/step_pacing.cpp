#include "app/step_pacing.h"

#include <algorithm>

namespace ebsim {

void PaceStep(RunPacer& pacer, long long step, long long steps, RunPacer::Clock::time_point now,
              RunDisplay& display) {
  const bool last = step + 1 >= steps;
  const auto due = pacer.StepDone(step, steps, now);
  if (last || pacer.FrameDue(now)) {
    display.Present();
    if (now >= due) display.FrameShownWithoutWait();
  }
  // A step due already waits for nothing: the clock, which never runs back,
  // need not be asked again (in the page every reading is a call out of the
  // program).
  if (due <= now) return;
  // The surface is compared with what is shown once; after that only the
  // display can lose it, since nothing draws while the step waits.
  bool pending = !display.ShowsSurface();
  for (now = display.Now(); now < due;
       now = display.Now(), pending = pending || !display.StillShown()) {
    if (pending && pacer.FrameDue(now)) {
      display.Present();
      pending = false;
      continue;
    }
    const auto until = pending ? std::min(due, pacer.nextFrame()) : due;
    const auto span = until - now;
    if (span < display.ShortestWait() && (!pending || until == due)) break;
    display.Wait(span);
  }
}

}  // namespace ebsim
