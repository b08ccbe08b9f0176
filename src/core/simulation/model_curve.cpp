#include "core/simulation/model_curve.h"

#include <algorithm>
#include <cmath>

namespace ebsim {

ClosedModel::ClosedModel(const std::vector<Point>& steps, double period) {
  if (steps.empty() || !(period > 0) || !std::isfinite(period)) return;
  taus_.reserve(steps.size() + 2);
  lights_.reserve(steps.size() + 2);
  taus_.push_back(static_cast<double>(steps.back().x) - period);
  lights_.push_back(steps.back().y);
  for (const Point& step : steps) {
    taus_.push_back(step.x);
    lights_.push_back(step.y);
  }
  taus_.push_back(static_cast<double>(steps.front().x) + period);
  lights_.push_back(steps.front().y);
  for (std::size_t k = 1; k < taus_.size(); ++k)
    if (!(taus_[k - 1] <= taus_[k])) return;
  // Where to start looking for the segment of a time: for each of as many
  // equal cells as there are nodes, the last node at or before the cell's
  // start, so that finding a point's segment takes a step or two. The cell
  // of a time is only where the search starts: it goes back as well as on,
  // so a cell one off (the product by the inverse width) finds the same.
  last_ = taus_.size() - 1;
  first_ = taus_.front();
  const double cellWidth = (taus_.back() - first_) / static_cast<double>(last_);
  perCell_ = cellWidth > 0 ? 1 / cellWidth : 0;
  cellStart_.assign(last_ + 1, 0);
  for (std::size_t cell = 0, k = 0; cell <= last_; ++cell) {
    const double start = first_ + static_cast<double>(cell) * cellWidth;
    while (k + 1 < last_ && taus_[k + 1] <= start) ++k;
    cellStart_[cell] = k;
  }
  valid_ = true;
}

double ClosedModel::At(double tau, std::size_t& segment) const {
  std::size_t k = std::min(segment, last_ - 1);
  // The segment [k, k + 1] that holds tau; the end segments hold what lies
  // beyond. Times in order mostly lie in the segment of the one before or the
  // next; the search starts there, and elsewhere (a new period, a gap, times
  // in no order) at tau's cell.
  const bool near = taus_[k] <= tau && (k + 2 > last_ || tau < taus_[k + 2]);
  if (!near) {
    const double cell = (tau - first_) * perCell_;
    k = cellStart_[cell <= 0                            ? 0
                   : cell >= static_cast<double>(last_) ? last_
                                                        : static_cast<std::size_t>(cell)];
  }
  while (k > 0 && taus_[k] > tau) --k;
  while (k + 1 < last_ && taus_[k + 1] <= tau) ++k;
  segment = k;
  const double t0 = taus_[k], t1 = taus_[k + 1];
  const double l0 = lights_[k], l1 = lights_[k + 1];
  return t1 > t0 ? l0 + (l1 - l0) * std::clamp((tau - t0) / (t1 - t0), 0.0, 1.0) : l1;
}

}  // namespace ebsim
