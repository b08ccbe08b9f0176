#include "simulation/orbit_sweep.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/checked_convert.h"
#include "platform/number_text.h"
#include "simulation/eclipse_areas.h"
#include "simulation/stored_real.h"
#include "simulation/time_from_anomaly.h"
#include "text/stroke_font.h"

namespace ebsim {

namespace {

using Real = long double;

constexpr int kLabelColour = 8;      // dark grey
constexpr int kStar1Colour = 14;     // yellow
constexpr int kSkyFrameColour = 15;  // white
constexpr int kViewBackground = 7;   // light grey: erases in the eclipse view

// ---- Labels -----------------------------------------------------------------

enum class LabelText { kAxisValue, kPeriodValue, kCaption1, kCaption2, kCaption3, kLightSymbol };

struct Label {
  LabelText text;
  float x, y;
  float size;  // character width and height
};

// In drawing order: the separation plot's axis value, caption and period,
// then the light-curve plot's symbol, caption and period.
constexpr Label kLabels[] = {
    {LabelText::kAxisValue, 1, 25, 8},    {LabelText::kCaption3, 5, 45, 6},
    {LabelText::kCaption1, 400, 267, 6},  {LabelText::kPeriodValue, 480, 267, 6},
    {LabelText::kLightSymbol, 5, 295, 6}, {LabelText::kCaption2, 5, 315, 6},
    {LabelText::kCaption1, 400, 460, 6},  {LabelText::kPeriodValue, 480, 460, 6},
};

[[nodiscard]] std::string LabelString(const Simulator& sim, LabelText text) {
  switch (text) {
    case LabelText::kAxisValue:
      return NumberToText(sim.params.a);
    case LabelText::kPeriodValue:
      return NumberToText(sim.params.t);
    case LabelText::kCaption1:
      return sim.texts.T(1);
    case LabelText::kCaption2:
      return sim.texts.T(2);
    case LabelText::kCaption3:
      return sim.texts.T(3);
    case LabelText::kLightSymbol:
      return "l1+l2";
  }
  return {};
}

// Drawn in screen pixels, y downwards, over whatever is there.
void DrawLabels(Simulator& sim) {
  sim.graphics.ResetViewport();
  sim.graphics.SetWorldWindow(0, 0, kScreenWidth - 1, kScreenHeight - 1, true);
  for (const Label& label : kLabels) {
    float width = label.size;
    DrawText(sim.graphics, label.x, label.y, width, label.size, kLabelColour,
             LabelString(sim, label.text), "DD");
  }
}

// ---- Views ------------------------------------------------------------------

struct Rect {
  int x1, y1, x2, y2;
};

struct World {
  float x1, y1, x2, y2;
};

// A view of one run: its screen rectangle, world window and whether the run
// draws it at all.
struct View {
  Rect pixels;
  std::optional<int> border;
  World world;
  bool drawn;
};

[[nodiscard]] bool FitsScreen(const Rect& r) {
  return r.x1 >= 0 && r.y1 >= 0 && r.x2 < kScreenWidth && r.y2 < kScreenHeight && r.x1 < r.x2 &&
         r.y1 < r.y2;
}

// An extent the graphics layer can map: finite, not zero, and neither it nor
// its pixels-per-unit scale overflowing single precision.
[[nodiscard]] bool Mappable(float from, float to, int pixels) {
  if (!std::isfinite(from) || !std::isfinite(to) || from == to) return false;
  const Real extent = std::fabs(static_cast<Real>(to) - from);
  return std::isfinite(StoreReal(extent)) && std::isfinite(StoreReal(pixels / extent));
}

[[nodiscard]] View MakeView(const Rect& pixels, std::optional<int> border, const World& world) {
  const bool onScreen = FitsScreen(pixels);
  const bool drawn = onScreen && Mappable(world.x1, world.x2, pixels.x2 - pixels.x1 + 1) &&
                     Mappable(world.y1, world.y2, pixels.y2 - pixels.y1 + 1);
  return {pixels, border, world, drawn};
}

void Enter(Graphics& graphics, const View& view) {
  graphics.SetViewport(view.pixels.x1, view.pixels.y1, view.pixels.x2, view.pixels.y2, std::nullopt,
                       view.border);
  graphics.SetWorldWindow(view.world.x1, view.world.y1, view.world.x2, view.world.y2, false);
}

[[nodiscard]] int RoundedPixel(float value) {
  return static_cast<int>(RoundHalfEven(value, -1, kScreenWidth).value_or(-1));
}

// The four views of a run, fixed for the whole sweep.
struct RunViews {
  View separation, sky, light, eclipse;
};

[[nodiscard]] RunViews MakeRunViews(const SystemParams& params, const RunState& run) {
  const SeparationFrame& f = params.separationFrame;
  const Rect separationPixels{RoundedPixel(f.left), RoundedPixel(f.top),
                              RoundedPixel(StoreReal(static_cast<Real>(f.left) + f.width)),
                              RoundedPixel(StoreReal(static_cast<Real>(f.top) + f.height))};
  const Real totalLight = static_cast<Real>(params.l2) + params.l1;
  const float h = run.eclipseScale;
  const float eclipseReach = StoreReal(2 * static_cast<Real>(h));
  return {
      MakeView(separationPixels, std::nullopt, {f.xMin, f.yMin, f.xMax, f.yMax}),
      MakeView({520, 5, 620, 105}, kSkyFrameColour, {-f.yMax, -f.yMax, f.yMax, f.yMax}),
      MakeView({5, 280, 515, 470}, std::nullopt,
               {f.xMin, StoreReal(-totalLight / 10), f.xMax,
                StoreReal(totalLight * DecimalConstant(1.1))}),
      MakeView({520, 110, 620, 210}, std::nullopt,
               {-eclipseReach, -eclipseReach, eclipseReach, eclipseReach}),
  };
}

// ---- Drawing that skips what maps to no pixel ---------------------------------

[[nodiscard]] bool Finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A point of a plot, joined to the previous one when the run is connecting.
void PlotPoint(Graphics& graphics, const Point& previous, const Point& point, bool connect,
               int colour) {
  if (!Finite(point)) return;
  graphics.SetPixel(point.x, point.y, colour);
  if (connect && Finite(previous))
    graphics.DrawLine(previous.x, previous.y, point.x, point.y, colour);
}

void Circle(Graphics& graphics, const Point& centre, float radius, int colour) {
  if (!Finite(centre) || !std::isfinite(radius)) return;
  graphics.DrawCircle(centre.x, centre.y, radius, colour);
}

// ---- One step -----------------------------------------------------------------

// The orbit at one true anomaly: what the views draw.
struct Position {
  float tau;  // time since periastron
  float d;    // projected separation
  Point sky;  // star 2 on the sky, star 1 at the origin
  float frontSign;
  float light;
};

[[nodiscard]] float FrontSign(Real value) {
  if (value > 0) return 1;
  if (value < 0) return -1;
  return 0;
}

// What the orbit formulas take from the parameters, the same at every step.
struct OrbitConstants {
  Real e, semiLatus;  // (1 - e^2) a
  Real sinI, cosI, sinO, cosO;
};

[[nodiscard]] OrbitConstants MakeOrbitConstants(const SystemParams& p) {
  const Real e = p.e, a = p.a, i = p.i, o = p.o;
  return {e,
          Extended(Extended(1 - e * e) * a),
          Extended(std::sin(i)),
          Extended(std::cos(i)),
          Extended(std::sin(o)),
          Extended(std::cos(o))};
}

[[nodiscard]] Position PositionAt(const SystemParams& p, const OrbitConstants& k, float nu) {
  // Every intermediate keeps a 64-bit significand (Extended), whatever the
  // width of long double.
  const Real sinNu = Extended(std::sin(static_cast<Real>(nu)));
  const Real cosNu = Extended(std::cos(static_cast<Real>(nu)));
  // nu + w, the angle from the ascending node; with w = 0 it is nu itself.
  const Real along = Extended(static_cast<Real>(nu) + p.w);
  const bool fromPeriastron = along == static_cast<Real>(nu);
  const Real sinAlong = fromPeriastron ? sinNu : Extended(std::sin(along));
  const Real cosAlong = fromPeriastron ? cosNu : Extended(std::cos(along));

  Position pos{};
  pos.tau = TimeFromAnomaly(nu, sinNu, cosNu, p.e, p.t, p.pi);
  // Seen edge-on, 1 - sin^2(along) sin^2(i) near conjunction is a difference of
  // nearly equal values: its result is the rounding of its terms.
  const Real projected = Extended(Extended(Extended(sinAlong * sinAlong) * k.sinI) * k.sinI);
  const float N = StoreReal(Extended(k.semiLatus * Extended(std::sqrt(Extended(1 - projected)))));
  const Real denominator = Extended(Extended(cosNu * k.e) + 1);  // cancels near apastron
  const float D = StoreReal(denominator);
  pos.d = StoreReal(Extended(Quotient(N, D)));
  const float r = StoreReal(Extended(Quotient(k.semiLatus, denominator)));
  pos.sky.x = StoreReal(Extended(
      Extended(Extended(k.cosO * cosAlong) - Extended(Extended(k.sinO * sinAlong) * k.cosI)) * r));
  pos.sky.y = StoreReal(Extended(
      Extended(Extended(k.sinO * cosAlong) + Extended(Extended(k.cosO * sinAlong) * k.cosI)) * r));
  pos.frontSign = FrontSign(k.sinI * sinAlong);
  pos.light = SystemLight(p, pos.d, pos.frontSign);
  return pos;
}

// A run's fixed quantities: its views, colour and orbit constants.
struct RunSetup {
  RunViews views;
  int colour;
  OrbitConstants orbit;
};

void DrawStep(Simulator& sim, const RunSetup& setup, float nu) {
  Graphics& g = sim.graphics;
  const SystemParams& p = sim.params;
  RunState& run = sim.run;
  const RunViews& views = setup.views;
  const int colour = setup.colour;
  const Position pos = PositionAt(p, setup.orbit, nu);
  const bool connect = run.connectFlag == 1;

  const Point separation{pos.tau, pos.d};
  if (views.separation.drawn) {
    Enter(g, views.separation);
    PlotPoint(g, run.prevSep, separation, connect, colour);
  }
  run.prevSep = separation;

  if (views.sky.drawn) {
    Enter(g, views.sky);
    Circle(g, {0, 0}, p.r1, kStar1Colour);
    g.FloodFill(0, 0, kStar1Colour, kStar1Colour);
    if (Finite(pos.sky)) g.SetPixel(pos.sky.x, pos.sky.y, colour);
  }

  const Point light{pos.tau, pos.light};
  if (views.light.drawn) {
    Enter(g, views.light);
    PlotPoint(g, run.prevLight, light, connect, colour);
  }
  run.prevLight = light;
  run.connectFlag = 1;

  if (views.eclipse.drawn) {
    Enter(g, views.eclipse);
    Circle(g, {0, 0}, p.r1, kStar1Colour);
    if (run.prevStar2.x != 0) Circle(g, run.prevStar2, p.r2, kViewBackground);
    Circle(g, pos.sky, p.r2, colour);
    // Star 1 in front: its disc is repainted, hiding star 2's outline on it.
    if (pos.frontSign == -1) g.FloodFill(0, 0, kViewBackground, kStar1Colour);
    run.prevStar2 = pos.sky;
  }
}

// ---- The sweep ------------------------------------------------------------------

// 1/q; q = 0 gives the infinity of its sign, as the division would.
[[nodiscard]] float SweepStep(float q) {
  if (q == 0) return std::copysign(std::numeric_limits<float>::infinity(), q);
  return StoreReal(1 / static_cast<Real>(q));
}

[[nodiscard]] bool SweepGoesOn(float nu, float step, float limit) {
  if (step >= 0) return nu <= limit;
  if (step < 0) return nu >= limit;
  return false;  // NaN step: no sweep
}

// Calls visit(nu) for every step of the sweep, in order, and returns the count.
template <typename Visit>
long long Sweep(const SystemParams& params, long long maxSteps, Visit&& visit) {
  const float limit = params.anomalyEnd;
  const float step = SweepStep(params.q);
  float nu = params.anomalyStart;
  long long steps = 0;
  while (steps < maxSteps && SweepGoesOn(nu, step, limit)) {
    visit(steps, nu);
    ++steps;
    const float next = StoreReal(static_cast<Real>(step) + nu);
    if (next == nu) break;  // nu no longer advances in single precision
    nu = next;
  }
  return steps;
}

}  // namespace

long long CountSweepSteps(const SystemParams& params) {
  return Sweep(params, kMaxSweepSteps, [](long long, float) {});
}

void SweepOrbit(Simulator& sim) {
  Platform& platform = sim.platform();
  StartRun(sim.params, sim.run);
  DrawLabels(sim);
  const long long steps = CountSweepSteps(sim.params);
  const RunSetup setup{MakeRunViews(sim.params, sim.run), ToInt16(sim.params.colour),
                       MakeOrbitConstants(sim.params)};
  Sweep(sim.params, steps, [&](long long step, float nu) {
    DrawStep(sim, setup, nu);
    platform.StepDone(step, steps);
  });
}

}  // namespace ebsim
