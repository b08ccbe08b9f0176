#pragma once

#include <string>

#include "core/raster/graphics.h"

namespace ebsim {

// The program's circle constant: 3.1415926 held in single precision, which is
// 3.14159250, slightly below the true value. SetDefaults stores it in
// SystemParams::pi; the eclipse geometry uses it directly.
inline constexpr float kProgramPi = 3.1415926f;

// Where the separation plot lies on the screen, which every run stores in
// its frame.
inline constexpr ScreenRect kSeparationPlot{5, 20, 515, 275};

// The stored frame of the separation plot; the light-curve plot shares its x range.
struct SeparationFrame {
  float left = 0, top = 0, width = 0, height = 0;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// The parameters of the two stars and their relative orbit, as entered.
// Every field holds 0 and every text is empty until RunSimulator starts.
struct SystemParams {
  float pi = 0;
  float t = 0;  // period
  float anomalyStart = 0, anomalyEnd = 0;
  float r1 = 0, r2 = 0;
  std::string r1Text, r2Text;
  float a = 0;                         // semi-major axis
  float e = 0;                         // eccentricity, 0 <= e < 1
  float w = 0, i = 0, o = 0;           // radians, from the angle rule
  float wDeg = 0, iDeg = 0, oDeg = 0;  // as last entered
  float q = 0;                         // steps per radian of true anomaly
  float l1 = 0, l2 = 0;
  std::string l1Text, l2Text;
  float colour = 0;  // palette index of the next run, held as a real (StoredColour)
  SeparationFrame separationFrame;
};

// The palette index of a run's colour as SystemParams stores it, a real;
// the run reads it back as a whole number (ToInt16).
[[nodiscard]] constexpr float StoredColour(PaletteIndex colour) {
  return static_cast<float>(PixelOf(colour));
}

// What a run carries from step to step and from run to run.
struct Point {
  float x = 0, y = 0;
};

struct RunState {
  // 1 when the next step joins its points to the last ones, 0 at the start
  // of a run and after a clear: stored as the number the run carries.
  float connectFlag = 0;
  Point prevSep, prevLight, prevStar2;
  float eclipseScale = 0;

  [[nodiscard]] bool JoinsLastPoints() const { return connectFlag == 1; }
  void JoinNextPoints() { connectFlag = 1; }
  void StartLineAfresh() { connectFlag = 0; }
};

// The defaults of the start of RunSimulator (everything but colour).
void SetDefaults(SystemParams& params);

// FinishPass's angle rule: w, i, o from the degrees last entered.
void ApplyAngleRule(SystemParams& params);

// The first step of a run: SeparationFrame from the current t and a, and the
// eclipse view's scale from the larger radius.
void StartRun(SystemParams& params, RunState& run);

}  // namespace ebsim
