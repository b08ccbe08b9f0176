#pragma once

#include "core/simulation/bounded_real.h"

namespace ebsim {

// Time since periastron at true anomaly nu (radians) of an orbit of
// eccentricity e and period t, in closed form: nu becomes the eccentric
// anomaly through the half-angle tangent, the time follows from Kepler's
// equation. pi is the program's circle constant, not a library value.
//
// For 0 <= e < 1 the result runs from 0 at nu = 0 to t at nu = 2 pi, rising
// steadily; the second half of the orbit (nu > pi) has one period added. t = 0
// gives 0. Outside 0 <= e < 1 (no closed orbit; the e entry never lets one
// through) and for a pi that is not above 0 the result is NaN; non-finite nu,
// t or pi give whatever the arithmetic yields (NaN or an infinity), never a trap.
[[nodiscard]] float TimeFromAnomaly(float nu, float e, float t, float pi);

// The same for a caller that has sin(nu) and cos(nu) at hand already (in
// extended precision); gives exactly the result of the form above.
[[nodiscard]] float TimeFromAnomaly(float nu, long double sinNu, long double cosNu, float e,
                                    float t, float pi);

// The same from sin(nu) and cos(nu) taken in double: true, with `tau` set,
// where every float the formulas store is sure to be the one the form above
// stores; false where that is not sure, for zero among them and for the
// cases that give NaN.
[[nodiscard]] bool SureTimeFromAnomaly(float nu, BoundedReal sinNu, BoundedReal cosNu, float e,
                                       float t, float pi, float& tau);

}  // namespace ebsim
