#include "app/run_pacer.h"

#include <cmath>

namespace ebsim {

RunPacer::RunPacer(double run_seconds, Clock::duration frameInterval)
    : run_seconds_(std::isfinite(run_seconds) && run_seconds > 0 ? run_seconds : 0),
      frameInterval_(frameInterval) {}

RunPacer::Clock::duration RunPacer::Offset(long long step, long long steps) const {
  if (run_seconds_ == 0 || steps <= 0 || step <= 0) return Clock::duration::zero();
  const double fraction = std::fmin(static_cast<double>(step) / static_cast<double>(steps), 1.0);
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(run_seconds_ * fraction));
}

bool RunPacer::DueBy(long long step, long long steps, Clock::time_point time) const {
  if (StartsRun(step)) return false;
  return runStart_ + Offset(step, steps) <= time;
}

RunPacer::Clock::time_point RunPacer::StepDone(long long step, long long steps,
                                               Clock::time_point now) {
  // A run met in its middle is taken as being on time at this step.
  if (StartsRun(step)) runStart_ = now - Offset(step, steps);
  lastStep_ = step;
  return runStart_ + Offset(step, steps);
}

}  // namespace ebsim
