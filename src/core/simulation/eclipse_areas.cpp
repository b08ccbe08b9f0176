#include "core/simulation/eclipse_areas.h"

#include <cmath>

#include "core/simulation/bounded_real.h"
#include "core/simulation/stored_real.h"

namespace ebsim {

namespace {

using Real = long double;

[[nodiscard]] float DiscArea(float radius) {
  return StoreReal(Extended(static_cast<Real>(radius) * radius * kProgramPi));
}

// The angle in [0, pi/2] whose cosine has the magnitude of c: a quarter
// circle for c = 0, and 0 once rounding has brought |c| to 1 or beyond.
[[nodiscard]] float HalfChordAngle(float c) {
  if (c == 0) return StoreReal(static_cast<Real>(kProgramPi) / 2);
  const Real square = static_cast<Real>(c) * c;
  if (square >= 1) return 0;
  return StoreReal(Extended(std::atan(Extended(std::sqrt(Extended(Extended(1 / square) - 1))))));
}

// The circular segment cut from a disc of the given radius by a chord seen
// under the half-angle `angle` from its centre. For a small angle a - cos a
// sin a cancels to the rounding of the product, so here and in the other
// differences of nearly equal areas every step keeps the 64-bit significand
// of the intermediates, whatever the width of long double.
[[nodiscard]] float SegmentArea(float radius, float angle) {
  const Real a = angle;
  const Real product = Extended(Extended(std::cos(a)) * Extended(std::sin(a)));
  return StoreReal(Extended(Extended(static_cast<Real>(radius) * radius) * Extended(a - product)));
}

// The smaller disc lies inside the larger one: the star behind loses the
// front star's disc (or all of its own when it is the smaller).
void ContainedAreas(float r1, float r2, bool star1IsLarger, float frontSign, float& visible1,
                    float& visible2) {
  const Real s1 = static_cast<Real>(r1) * r1, s2 = static_cast<Real>(r2) * r2;
  if (frontSign > 0) {
    visible1 = star1IsLarger ? StoreReal(Extended(Extended(s1 - s2) * kProgramPi)) : 0;
    visible2 = DiscArea(r2);
  } else {
    visible1 = DiscArea(r1);
    visible2 = star1IsLarger ? 0 : StoreReal(Extended(Extended(s2 - s1) * kProgramPi));
  }
}

// The lens common to two discs that overlap in part (R - rho < d < R + rho,
// so d > 0, rho > 0 and R > 0).
[[nodiscard]] float LensArea(float R, float rho, float d) {
  const Real dd = d;
  // d^2 + R^2 - rho^2 cancels for nearly equal radii and a small d.
  const Real squares =
      Extended(Extended(dd * dd + static_cast<Real>(R) * R) - static_cast<Real>(rho) * rho);
  const float x = StoreReal(Extended(squares / (2 * dd)));
  // Negative when the smaller disc's centre lies on the larger disc's side
  // of the chord, that is when more than half of the smaller disc is inside.
  const float c2 = StoreReal(Extended(Extended(dd - x) / rho));
  const float c1 = StoreReal(Extended(static_cast<Real>(x) / R));
  const float alpha = HalfChordAngle(c1);
  const float beta = HalfChordAngle(c2);
  float s2 = SegmentArea(rho, beta);
  if (c2 < 0) s2 = StoreReal(Extended(Extended(static_cast<Real>(rho) * rho * kProgramPi) - s2));
  const float s1 = SegmentArea(R, alpha);
  return StoreReal(Extended(static_cast<Real>(s2) + s1));
}

// The formulas above taken in double: true, with the results set, where
// every float they store is sure to be the one the formulas above store (see
// BoundedReal); false elsewhere, and for a zero among them.
[[nodiscard]] bool SureDiscArea(float radius, float& area) {
  return SureFloat(SquareOf(radius) * Exactly(kProgramPi), area);
}

[[nodiscard]] bool SureHalfChordAngle(float c, float& angle) {
  if (c == 0) {
    angle = HalfChordAngle(c);
    return true;
  }
  const BoundedReal square = SquareOf(c);
  if (square.value >= 1) {
    angle = 0;
    return true;
  }
  return SureFloat(ArcTangent(SquareRoot(Exactly(1) / square - Exactly(1))), angle);
}

[[nodiscard]] bool SureSegmentArea(float radius, float angle, float& area) {
  const BoundedReal a = Exactly(angle);
  return SureFloat(SquareOf(radius) * (a - Cosine(a) * Sine(a)), area);
}

[[nodiscard]] bool SureContainedAreas(float r1, float r2, bool star1IsLarger, float frontSign,
                                      float& visible1, float& visible2) {
  const BoundedReal pi = Exactly(kProgramPi);
  if (frontSign > 0) {
    visible1 = 0;
    return (!star1IsLarger || SureFloat((SquareOf(r1) - SquareOf(r2)) * pi, visible1)) &&
           SureDiscArea(r2, visible2);
  }
  visible2 = 0;
  return SureDiscArea(r1, visible1) &&
         (star1IsLarger || SureFloat((SquareOf(r2) - SquareOf(r1)) * pi, visible2));
}

[[nodiscard]] bool SureLensArea(float R, float rho, float d, float& lens) {
  const BoundedReal squares = (SquareOf(d) + SquareOf(R)) - SquareOf(rho);
  float x = 0, c1 = 0, c2 = 0, alpha = 0, beta = 0, s1 = 0, s2 = 0;
  if (!SureFloat(squares / Exactly(2 * static_cast<double>(d)), x) ||
      !SureFloat((Exactly(d) - Exactly(x)) / Exactly(rho), c2) ||
      !SureFloat(Exactly(x) / Exactly(R), c1) || !SureHalfChordAngle(c1, alpha) ||
      !SureHalfChordAngle(c2, beta) || !SureSegmentArea(rho, beta, s2)) {
    return false;
  }
  if (c2 < 0 && !SureFloat(SquareOf(rho) * Exactly(kProgramPi) - Exactly(s2), s2)) return false;
  return SureSegmentArea(R, alpha, s1) && SureFloat(Exactly(s2) + Exactly(s1), lens);
}

// For discs that overlap (d < r1 + r2, the caller has made sure).
[[nodiscard]] bool SureEclipseAreas(float r1, float r2, float d, float& visible1, float& visible2,
                                    float frontSign) {
  const float R = r2 >= r1 ? r2 : r1;
  const float rho = r2 >= r1 ? r1 : r2;
  const bool star1IsLarger = r1 == R;
  // A difference of two floats: exact in double, or not taken here.
  const BoundedReal reach = Exactly(R) - Exactly(rho);
  if (reach.error != 0) return false;
  if (reach.value >= d)
    return SureContainedAreas(r1, r2, star1IsLarger, frontSign, visible1, visible2);
  float lens = 0;
  const BoundedReal pi = Exactly(kProgramPi);
  return SureLensArea(R, rho, d, lens) && SureFloat(SquareOf(r1) * pi - Exactly(lens), visible1) &&
         SureFloat(SquareOf(r2) * pi - Exactly(lens), visible2);
}

}  // namespace

void EclipseAreas(float r1, float r2, float d, float& visible1, float& visible2, float frontSign) {
  const float R = r2 >= r1 ? r2 : r1;
  const float rho = r2 >= r1 ? r1 : r2;
  // With equal radii R is r2, which equals r1: star 1 counts as the larger.
  const bool star1IsLarger = r1 == R;
  const Real reach = Extended(static_cast<Real>(R) - rho);
  if (reach >= d) {
    ContainedAreas(r1, r2, star1IsLarger, frontSign, visible1, visible2);
    return;
  }
  if (!(d < Extended(static_cast<Real>(R) + rho))) {
    visible1 = DiscArea(r1);
    visible2 = DiscArea(r2);
    return;
  }
  const float overlap = LensArea(R, rho, d);
  visible1 = StoreReal(Extended(Extended(static_cast<Real>(r1) * r1 * kProgramPi) - overlap));
  visible2 = StoreReal(Extended(Extended(static_cast<Real>(r2) * r2 * kProgramPi) - overlap));
}

float SystemLightInExtendedPrecision(const SystemParams& params, float d, float frontSign) {
  const Real l1 = params.l1, l2 = params.l2;
  const float apart = StoreReal(Extended(l2 + l1));
  if (!(Extended(static_cast<Real>(params.r2) + params.r1) > d)) return apart;
  float visible1 = 0, visible2 = 0;
  EclipseAreas(params.r1, params.r2, d, visible1, visible2, frontSign);
  const Real pi = params.pi;
  if (frontSign == 1) {
    const Real area1 = Extended(static_cast<Real>(params.r1) * params.r1 * pi);
    if (area1 == 0) return StoreReal(l2);
    return StoreReal(Extended(Extended(Extended(visible1 * l1) / area1) + l2));
  }
  const Real area2 = Extended(static_cast<Real>(params.r2) * params.r2 * pi);
  if (area2 == 0) return StoreReal(l1);
  return StoreReal(Extended(Extended(Extended(visible2 * l2) / area2) + l1));
}

namespace {

[[nodiscard]] bool SureSystemLight(const SystemParams& params, float d, float frontSign,
                                   float& light) {
  const BoundedReal reach = Exactly(params.r2) + Exactly(params.r1);
  if (reach.error != 0) return false;
  if (!(reach.value > d)) return SureFloat(Exactly(params.l2) + Exactly(params.l1), light);
  float visible1 = 0, visible2 = 0;
  if (!SureEclipseAreas(params.r1, params.r2, d, visible1, visible2, frontSign)) return false;
  const BoundedReal pi = Exactly(params.pi);
  // A star without area behind the other is left to the extended formulas.
  if (frontSign == 1) {
    const BoundedReal area1 = SquareOf(params.r1) * pi;
    return area1.value != 0 &&
           SureFloat((Exactly(visible1) * Exactly(params.l1)) / area1 + Exactly(params.l2), light);
  }
  const BoundedReal area2 = SquareOf(params.r2) * pi;
  return area2.value != 0 &&
         SureFloat((Exactly(visible2) * Exactly(params.l2)) / area2 + Exactly(params.l1), light);
}

}  // namespace

float SystemLight(const SystemParams& params, float d, float frontSign) {
  float light = 0;
  if (SureSystemLight(params, d, frontSign, light)) return light;
  return SystemLightInExtendedPrecision(params, d, frontSign);
}

namespace {

constexpr double kPiInDouble = kProgramPi;

[[nodiscard]] double HalfChordAngleInDouble(double c) {
  if (c == 0) return kPiInDouble / 2;
  const double square = c * c;
  if (square >= 1) return 0;
  return std::atan(std::sqrt(1 / square - 1));
}

[[nodiscard]] double SegmentAreaInDouble(double radius, double angle) {
  return radius * radius * (angle - std::cos(angle) * std::sin(angle));
}

}  // namespace

void EclipseAreasInDouble(double r1, double r2, double d, double& visible1, double& visible2,
                          double frontSign) {
  const double R = r2 >= r1 ? r2 : r1;
  const double rho = r2 >= r1 ? r1 : r2;
  const bool star1IsLarger = r1 == R;
  const double area1 = r1 * r1 * kPiInDouble, area2 = r2 * r2 * kPiInDouble;
  if (R - rho >= d) {
    if (frontSign > 0) {
      visible1 = star1IsLarger ? (r1 * r1 - r2 * r2) * kPiInDouble : 0;
      visible2 = area2;
    } else {
      visible1 = area1;
      visible2 = star1IsLarger ? 0 : (r2 * r2 - r1 * r1) * kPiInDouble;
    }
    return;
  }
  if (!(d < R + rho)) {
    visible1 = area1;
    visible2 = area2;
    return;
  }
  const double x = (d * d + R * R - rho * rho) / (2 * d);
  const double c2 = (d - x) / rho;
  const double c1 = x / R;
  double s2 = SegmentAreaInDouble(rho, HalfChordAngleInDouble(c2));
  if (c2 < 0) s2 = rho * rho * kPiInDouble - s2;
  const double overlap = s2 + SegmentAreaInDouble(R, HalfChordAngleInDouble(c1));
  visible1 = area1 - overlap;
  visible2 = area2 - overlap;
}

double SystemLightFractionInDouble(double r1, double r2, double share, double d, double frontSign) {
  if (!(r2 + r1 > d)) return 1;
  double visible1 = 0, visible2 = 0;
  EclipseAreasInDouble(r1, r2, d, visible1, visible2, frontSign);
  if (frontSign == 1) {
    const double area1 = r1 * r1 * kPiInDouble;
    return (area1 == 0 ? 0 : (1 - share) * visible1 / area1) + share;
  }
  const double area2 = r2 * r2 * kPiInDouble;
  return (1 - share) + (area2 == 0 ? 0 : share * visible2 / area2);
}

}  // namespace ebsim
