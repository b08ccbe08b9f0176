#pragma once

#include <array>
#include <vector>

#include "core/simulation/system_params.h"

namespace ebsim {

// The values the model of the light takes and a fit finds: the radii in
// units of the semi-major axis, the inclination and the argument of
// periastron in degrees as they are typed, star 2's share of the light l2 /
// (l1 + l2), the eccentricity, a time of primary minimum (the epoch the
// observations are folded on) and the period, both in the days of the
// observations' time scale. l1 + l2 is kept as it is: the model gives the
// light as a fraction of it, as the observations are normalised flux.
struct FitValues {
  double r1 = 0, r2 = 0;
  double iDeg = 0;
  double share = 0;
  double e = 0;
  double wDeg = 0;
  double epoch = 0;
  double period = 0;
  double totalLight = 0;
};

// The values of a run's parameters (the angles as last entered), with the
// epoch the observations are folded on.
[[nodiscard]] FitValues FitValuesOf(const SystemParams& params, double epoch);

// The time since periastron at which star 2 stands in front of star 1 (true
// anomaly 90 degrees - w), in [0, period): PrimaryMinimumTau in double.
[[nodiscard]] double PrimaryMinimumTauInDouble(const FitValues& values);

// The light of the system at any observed time, as a run draws it: uniform
// discs, the relative orbit of semi-major axis 1, star 2 at the true anomaly
// whose time since periastron (TimeFromAnomaly, the program's pi) is tau =
// tau1 + ((T - epoch) mod period), tau1 = PrimaryMinimumTauInDouble, as the
// observations are folded (FoldObserved); the projected separation, which
// star is in front and the eclipsed areas as at a step of the sweep
// (PositionAt, SystemLight), all in double. Kepler's equation is solved for
// every 0 <= e <= 0.99 to the last bits of double.
//
// Meant for 0 <= e < 1, a positive finite period and finite times; other
// values give NaN. Radii are used as they are (a radius 0 behind the other
// star is hidden).
class LightModel {
 public:
  explicit LightModel(const FitValues& values);

  [[nodiscard]] bool valid() const { return valid_; }

  // The light at time T as a fraction of l1 + l2: 1 outside the eclipses.
  [[nodiscard]] double At(double time) const;

 private:
  // The eccentric anomaly of mean anomaly m in [0, pi], with its sine and cosine.
  struct Anomaly {
    double E, sinE, cosE;
  };
  [[nodiscard]] Anomaly EccentricAnomaly(double m) const;

  // Nodes of E(M) over [0, pi] for a start of Newton's method that is good to
  // about 1e-9 where the orbit is not very eccentric.
  static constexpr int kNodes = 256;
  std::array<double, kNodes + 1> nodeE_{}, nodeSlope_{};
  double nodeStep_ = 0, nodesPerRadian_ = 0;

  FitValues values_;
  double e_ = 0, rootOneMinusE2_ = 0;
  double sinI_ = 0, cos2I_ = 0, sinW_ = 0, cosW_ = 0;
  double invPeriod_ = 0, primaryPhase_ = 0;  // tau1 / period
  bool valid_ = false;
};

// The model's light at every time of `times` (any order), as fractions of
// l1 + l2, into `lights` (resized to match).
void ModelLights(const FitValues& values, const std::vector<double>& times,
                 std::vector<double>& lights);

}  // namespace ebsim
