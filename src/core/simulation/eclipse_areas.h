#pragma once

#include "core/simulation/system_params.h"

namespace ebsim {

// Visible disc areas of two uniform stars of radii r1 and r2 whose centres lie
// d apart on the sky. frontSign > 0 means star 2 is nearer to the observer, 0
// or less that star 1 is. The star in front is never covered.
//
// Meant for overlapping discs (d < r1 + r2). When the smaller disc lies wholly
// inside the larger one (d <= R - rho) the star behind loses the smaller
// disc's area, or all of its own; otherwise both results have the common lens
// removed and frontSign is not consulted. Discs that do not overlap (or a NaN
// among the inputs) give each star its whole area r^2 pi, so the function is
// total. pi is the program's constant kProgramPi.
void EclipseAreas(float r1, float r2, float d, float& visible1, float& visible2, float frontSign);

// The total light of the system at projected separation d: l1 + l2 while the
// discs are apart (d >= r1 + r2), otherwise the light of the star behind scaled
// by its visible fraction plus the full light of the star in front. frontSign
// = 1 puts star 2 in front; any other value (0 or -1) star 1.
//
// A star of radius 0 behind the other has no area to divide by: it is a point
// that lies within the front disc (d < r1 + r2 = the front radius), hence
// hidden, and only the front star's light is counted.
//
// Computed in extended precision, each result stored in single precision.
[[nodiscard]] float SystemLightInExtendedPrecision(const SystemParams& params, float d,
                                                   float frontSign);

// The same light, bit for bit. Where the formulas taken in double are sure to
// store the same floats (nearly always) they give it; elsewhere the extended
// formulas do.
[[nodiscard]] float SystemLight(const SystemParams& params, float d, float frontSign);

// The areas of EclipseAreas, the same cases and the same pi, taken in double
// without rounding a step to single precision, so that the visible areas
// change smoothly with r1, r2 and d down to far below a float's step (the
// model a fit differentiates). Agrees with EclipseAreas to a float's rounding.
void EclipseAreasInDouble(double r1, double r2, double d, double& visible1, double& visible2,
                          double frontSign);

// The light of SystemLight in double, as a fraction of l1 + l2: (1 - share)
// times star 1's visible fraction plus share times star 2's, share = l2 /
// (l1 + l2), the star in front counted in full (frontSign = 1 puts star 2 in
// front, any other value star 1). 1 while the discs are apart (d >= r1 +
// r2); a star of radius 0 behind the other is hidden.
[[nodiscard]] double SystemLightFractionInDouble(double r1, double r2, double share, double d,
                                                 double frontSign);

}  // namespace ebsim
