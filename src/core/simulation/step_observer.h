#pragma once

namespace ebsim {

// The values of one step of a run, as the sweep stores and plots them.
struct StepValues {
  float nu;          // true anomaly, radians
  float tau;         // time since periastron
  float separation;  // projected separation, the separation plot's y
  float light;       // total light, the light curve's y
  float x, y;        // star 2 on the sky relative to star 1, as the sky view plots it
};

// Told of every run as the sweep draws it. The sweep calls RunStarted once
// at the start of each run (also of a run that makes no step), StepDrawn
// after each step's drawing, and RunEnded when the sweep ends normally; a
// run cut short by an exception (the window closed) gets no RunEnded.
class StepObserver {
 public:
  virtual ~StepObserver() = default;
  virtual void RunStarted(int colour) = 0;
  virtual void StepDrawn(long long step, const StepValues& values) = 0;
  virtual void RunEnded() = 0;
};

}  // namespace ebsim
