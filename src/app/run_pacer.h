#pragma once

#include <chrono>

namespace ebsim {

// When the steps of a run are due and when a frame may be shown. A run's
// steps are spread evenly over `run_seconds` (0: none waits); frames are shown
// at most once per `frameInterval`, the display's refresh period. Pure: the
// caller passes the time.
class RunPacer {
 public:
  using Clock = std::chrono::steady_clock;

  RunPacer(double run_seconds, Clock::duration frameInterval);

  // Step `step` (0-based) of `steps` is drawn at `now`: the time before which
  // the next step may not begin. Step k is due run_seconds * k / steps after
  // the start of its run, so the last step ends about run_seconds after the
  // first. Step 0, or a step not after the last one, starts a new run.
  [[nodiscard]] Clock::time_point StepDone(long long step, long long steps, Clock::time_point now);

  // Whether step `step` of `steps`, going on with the run of the last step,
  // is due by `time`, so that it waits for nothing whatever the time is now.
  // False for a step that would start a new run.
  [[nodiscard]] bool DueBy(long long step, long long steps, Clock::time_point time) const;

  [[nodiscard]] bool FrameDue(Clock::time_point now) const { return now >= nextFrame_; }
  [[nodiscard]] Clock::time_point nextFrame() const { return nextFrame_; }
  void FramePresented(Clock::time_point now) { nextFrame_ = now + frameInterval_; }

 private:
  [[nodiscard]] Clock::duration Offset(long long step, long long steps) const;
  [[nodiscard]] bool StartsRun(long long step) const {
    return lastStep_ < 0 || step <= 0 || step <= lastStep_;
  }

  double run_seconds_;
  Clock::duration frameInterval_;
  Clock::time_point runStart_{};
  long long lastStep_ = -1;
  Clock::time_point nextFrame_{};
};

}  // namespace ebsim
