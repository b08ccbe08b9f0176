#pragma once

#include "core/simulation/bounded_real.h"
#include "core/simulation/system_params.h"

namespace ebsim {

// What the orbit formulas take from the parameters, the same at every step of
// a run.
struct OrbitConstants {
  long double e, semiLatus;  // (1 - e^2) a
  long double sinI, cosI, sinO, cosO;
  // The same as the nearest doubles, for the formulas taken in double.
  BoundedReal semiLatusInDouble, sinIInDouble, cosIInDouble, sinOInDouble, cosOInDouble;
};

[[nodiscard]] OrbitConstants MakeOrbitConstants(const SystemParams& params);

// The orbit at one true anomaly: what the views of a run draw.
struct Position {
  float tau;        // time since periastron
  float d;          // projected separation of the two centres on the sky
  Point sky;        // star 2 on the sky, star 1 at the origin
  float frontSign;  // 1: star 2 in front, -1: star 1 in front, 0: neither (side by side)
  float light;      // the light of the system, eclipses counted
};

// Star 2 at true anomaly nu (radians) of its relative orbit: r = (1 - e^2) a /
// (1 + e cos nu) from star 1, the angle nu + w from the ascending node along
// the orbit, the orbit tilted by i about the line of nodes, which lies at the
// angle o on the sky. Computed in extended precision, each result stored in
// single precision. `constants` must be MakeOrbitConstants(params).
[[nodiscard]] Position PositionInExtendedPrecision(const SystemParams& params,
                                                   const OrbitConstants& constants, float nu);

// The same position, bit for bit. Where the formulas taken in double are sure
// to store the same floats (nearly always) they give it; elsewhere the
// extended formulas do.
[[nodiscard]] Position PositionAt(const SystemParams& params, const OrbitConstants& constants,
                                  float nu);

}  // namespace ebsim
