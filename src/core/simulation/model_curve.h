#pragma once

#include <cstddef>
#include <vector>

#include "core/simulation/system_params.h"

namespace ebsim {

// A run's light curve as a closed curve over one period: its steps (time
// since periastron rising, as a sweep gives them) joined by straight lines,
// the last step a period early in front of the first and the first a period
// late behind the last, so that any time has a segment. Evaluating the
// points of a time series in order costs a step or two each.
class ClosedModel {
 public:
  // Invalid (valid() false) when there is no step, the period is not a
  // positive finite number, or the steps' times do not rise (or are no number).
  ClosedModel(const std::vector<Point>& steps, double period);

  [[nodiscard]] bool valid() const { return valid_; }

  // The model's light at time `tau` (finite, any value: before the first node
  // the first segment holds, after the last node the last), by linear
  // interpolation. `segment` is where the search starts and is left where the
  // time was found: pass the same variable for consecutive times. Only for a
  // valid model.
  [[nodiscard]] double At(double tau, std::size_t& segment) const;

 private:
  std::vector<double> taus_, lights_;
  std::vector<std::size_t> cellStart_;
  double first_ = 0, perCell_ = 0;
  std::size_t last_ = 0;
  bool valid_ = false;
};

}  // namespace ebsim
