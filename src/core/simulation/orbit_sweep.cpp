#include "core/simulation/orbit_sweep.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers/checked_convert.h"
#include "core/numbers/number_text.h"
#include "core/panel/screen_regions.h"
#include "core/raster/graphics.h"
#include "core/simulation/observed_fold.h"
#include "core/simulation/orbit_position.h"
#include "core/simulation/stored_real.h"
#include "core/text/stroke_font.h"

namespace ebsim {

namespace {

using Real = long double;

constexpr int kLabelColour = colour::kDarkGrey;
constexpr int kStar1Colour = colour::kYellow;
constexpr int kSkyFrameColour = colour::kWhite;
constexpr int kViewBackground = colour::kLightGrey;  // erases in the eclipse view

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

using Rect = ScreenRect;

struct World {
  float x1, y1, x2, y2;
};

// A view of one run: its screen rectangle, world window and whether the run
// draws it at all. The first step that enters the view sets its viewport and
// world window through the graphics layer and keeps what they leave; later
// steps put that back, the very same scales, instead of computing them again.
// A frame is drawn at every step only where another view's drawing could reach
// it; elsewhere it still holds the pixels the first step gave it, because no
// drawing of a run leaves the viewport it is done in.
struct View {
  Rect pixels;
  std::optional<int> border;
  World world;
  bool drawn;
  bool frameEachStep = false;
  std::optional<Graphics::View> entered;
};

[[nodiscard]] bool FitsScreen(const Rect& r) {
  return r.left >= 0 && r.top >= 0 && r.right < kScreenWidth && r.bottom < kScreenHeight &&
         r.left < r.right && r.top < r.bottom;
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
  const bool drawn = onScreen && Mappable(world.x1, world.x2, pixels.right - pixels.left + 1) &&
                     Mappable(world.y1, world.y2, pixels.bottom - pixels.top + 1);
  return {pixels, border, world, drawn, false, std::nullopt};
}

void Enter(Graphics& graphics, View& view) {
  if (view.entered && !view.frameEachStep) {
    graphics.RestoreView(*view.entered);
    return;
  }
  graphics.SetViewport(view.pixels.left, view.pixels.top, view.pixels.right, view.pixels.bottom,
                       std::nullopt, view.border);
  graphics.SetWorldWindow(view.world.x1, view.world.y1, view.world.x2, view.world.y2, false);
  view.entered = graphics.view();
}

[[nodiscard]] bool Overlap(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Whether the frame of `framed`, one pixel outside its rectangle, meets the
// viewport of another view the run draws.
[[nodiscard]] bool FrameWithinReach(const View& framed, std::initializer_list<const View*> others) {
  const Rect& r = framed.pixels;
  const Rect frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  for (const View* other : others) {
    if (other->drawn && Overlap(frame, other->pixels)) return true;
  }
  return false;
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
  RunViews views{
      MakeView(separationPixels, std::nullopt, {f.xMin, f.yMin, f.xMax, f.yMax}),
      MakeView(kSkyView, kSkyFrameColour, {-f.yMax, -f.yMax, f.yMax, f.yMax}),
      MakeView(kLightCurvePlot, std::nullopt,
               {f.xMin, StoreReal(-totalLight / 10), f.xMax,
                StoreReal(totalLight * DecimalConstant(1.1))}),
      MakeView(kEclipseView, std::nullopt,
               {-eclipseReach, -eclipseReach, eclipseReach, eclipseReach}),
  };
  views.sky.frameEachStep =
      FrameWithinReach(views.sky, {&views.separation, &views.light, &views.eclipse});
  return views;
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

// A run's fixed quantities: its views, colour and orbit constants.
struct RunSetup {
  RunViews views;
  int colour;
  OrbitConstants orbit;
};

// Draws the step at `nu` and gives what it drew.
[[nodiscard]] Position DrawStep(Simulator& sim, RunSetup& setup, float nu) {
  Graphics& g = sim.graphics;
  const SystemParams& p = sim.params;
  RunState& run = sim.run;
  RunViews& views = setup.views;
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
  return pos;
}

// ---- Observations -------------------------------------------------------------

// The folded observations as single points in the light-curve plot, under
// everything the run draws after them.
void DrawObserved(Graphics& graphics, View& light, const std::vector<FoldedPoint>& points) {
  if (!light.drawn) return;
  Enter(graphics, light);
  for (const FoldedPoint& point : points)
    if (std::isfinite(point.tau) && std::isfinite(point.light))
      graphics.SetPixel(point.tau, point.light, kObservedColour);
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
  RunSetup setup{MakeRunViews(sim.params, sim.run), ToInt16(sim.params.colour),
                 MakeOrbitConstants(sim.params)};
  StepObserver* observer = sim.stepObserver;
  const long long run = ++sim.runsStarted;
  if (observer != nullptr) observer->RunStarted(setup.colour);
  // What the run folds is fixed at its start: observations that arrive
  // while it draws (a file dropped on the window) wait for the next run.
  const bool observing = sim.observed.has_value();
  std::string observedName;
  std::vector<FoldedPoint> folded;
  std::vector<Point> modelSteps;
  if (observing) {
    observedName = sim.observed->curve.name;
    folded = FoldObserved(*sim.observed, sim.params);
    DrawObserved(sim.graphics, setup.views.light, folded);
    modelSteps.reserve(static_cast<std::size_t>(steps));
  }
  Sweep(sim.params, steps, [&](long long step, float nu) {
    const Position pos = DrawStep(sim, setup, nu);
    if (observer != nullptr)
      observer->StepDrawn(step, {nu, pos.tau, pos.d, pos.light, pos.sky.x, pos.sky.y});
    if (observing) modelSteps.push_back({pos.tau, pos.light});
    platform.StepDone(step, steps);
  });
  if (observer != nullptr) observer->RunEnded();
  if (observing) {
    const float totalLight = StoreReal(static_cast<Real>(sim.params.l1) + sim.params.l2);
    platform.RunFitted({run, FitRms(folded, modelSteps, sim.params.t, totalLight),
                        static_cast<long long>(folded.size()), observedName});
  }
}

}  // namespace ebsim
