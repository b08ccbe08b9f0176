#include "core/panel/run_views.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/numbers/checked_convert.h"
#include "core/numbers/number_text.h"
#include "core/simulation/stored_real.h"
#include "core/text/stroke_font.h"

namespace ebsim {

namespace {

using Real = long double;

constexpr PaletteIndex kLabelColour = PaletteIndex::kDarkGrey;
constexpr PaletteIndex kStar1Colour = PaletteIndex::kYellow;
constexpr PaletteIndex kSkyFrameColour = PaletteIndex::kWhite;
constexpr PaletteIndex kViewBackground = PaletteIndex::kLightGrey;  // erases in the eclipse view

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
  sim.graphics.SetWorldWindow(0, 0, kScreenWidth - 1, kScreenHeight - 1, YAxis::kDown);
  for (const Label& label : kLabels) {
    float width = label.size;
    DrawText(sim.graphics, label.x, label.y, width, label.size, kLabelColour,
             LabelString(sim, label.text), "DD");
  }
}

// ---- Views ------------------------------------------------------------------

using Rect = ScreenRect;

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

[[nodiscard]] RunView MakeView(const Rect& pixels, std::optional<PaletteIndex> border,
                               const ViewWorld& world) {
  const bool onScreen = FitsScreen(pixels);
  const bool drawn = onScreen && Mappable(world.x1, world.x2, pixels.right - pixels.left + 1) &&
                     Mappable(world.y1, world.y2, pixels.bottom - pixels.top + 1);
  return {pixels, border, world, drawn, false, std::nullopt};
}

void Enter(Graphics& graphics, RunView& view) {
  if (view.entered && !view.frameEachStep) {
    graphics.RestoreView(*view.entered);
    return;
  }
  graphics.SetViewport(view.pixels.left, view.pixels.top, view.pixels.right, view.pixels.bottom,
                       std::nullopt, view.border);
  graphics.SetWorldWindow(view.world.x1, view.world.y1, view.world.x2, view.world.y2, YAxis::kUp);
  view.entered = graphics.view();
}

[[nodiscard]] bool Overlap(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Whether the frame of `framed`, one pixel outside its rectangle, meets the
// viewport of another view the run draws.
[[nodiscard]] bool FrameWithinReach(const RunView& framed,
                                    std::initializer_list<const RunView*> others) {
  const Rect& r = framed.pixels;
  const Rect frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  for (const RunView* other : others) {
    if (other->drawn && Overlap(frame, other->pixels)) return true;
  }
  return false;
}

[[nodiscard]] int RoundedPixel(float value) {
  return static_cast<int>(RoundHalfEven(value, -1, kScreenWidth).value_or(-1));
}

// ---- Drawing that skips what maps to no pixel ---------------------------------

[[nodiscard]] bool Finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A point of a plot, joined to the previous one when the run is connecting.
void PlotPoint(Graphics& graphics, const Point& previous, const Point& point, bool connect,
               PaletteIndex colour) {
  if (!Finite(point)) return;
  graphics.SetPixel(point.x, point.y, colour);
  if (connect && Finite(previous))
    graphics.DrawLine(previous.x, previous.y, point.x, point.y, colour);
}

void Circle(Graphics& graphics, const Point& centre, float radius, PaletteIndex colour) {
  if (!Finite(centre) || !std::isfinite(radius)) return;
  graphics.DrawCircle(centre.x, centre.y, radius, colour);
}

}  // namespace

// The labels, then the four views of the run, fixed for the whole sweep.
void RunViews::RunStarted(int colour) {
  DrawLabels(sim_);
  colour_ = PaletteIndexOf(colour);
  const SystemParams& params = sim_.params;
  const SeparationFrame& f = params.separationFrame;
  const Rect separationPixels{RoundedPixel(f.left), RoundedPixel(f.top),
                              RoundedPixel(StoreReal(static_cast<Real>(f.left) + f.width)),
                              RoundedPixel(StoreReal(static_cast<Real>(f.top) + f.height))};
  const Real totalLight = static_cast<Real>(params.l2) + params.l1;
  const float h = sim_.run.eclipseScale;
  const float eclipseReach = StoreReal(2 * static_cast<Real>(h));
  separation_ = MakeView(separationPixels, std::nullopt, {f.xMin, f.yMin, f.xMax, f.yMax});
  sky_ = MakeView(kSkyView, kSkyFrameColour, {-f.yMax, -f.yMax, f.yMax, f.yMax});
  light_ = MakeView(
      kLightCurvePlot, std::nullopt,
      {f.xMin, StoreReal(-totalLight / 10), f.xMax, StoreReal(totalLight * DecimalConstant(1.1))});
  eclipse_ = MakeView(kEclipseView, std::nullopt,
                      {-eclipseReach, -eclipseReach, eclipseReach, eclipseReach});
  sky_.frameEachStep = FrameWithinReach(sky_, {&separation_, &light_, &eclipse_});
}

// The folded observations as single points in the light-curve plot, under
// everything the run draws after them.
void RunViews::ObservedFolded(const std::vector<FoldedPoint>& points) {
  if (!light_.drawn) return;
  Graphics& graphics = sim_.graphics;
  Enter(graphics, light_);
  for (const FoldedPoint& point : points)
    if (std::isfinite(point.tau) && std::isfinite(point.light))
      graphics.SetPixel(point.tau, point.light, kObservedColour);
}

void RunViews::StepReached(const Position& pos) {
  Graphics& g = sim_.graphics;
  const SystemParams& p = sim_.params;
  RunState& run = sim_.run;
  const bool connect = run.JoinsLastPoints();

  if (separation_.drawn) {
    Enter(g, separation_);
    PlotPoint(g, run.prevSep, {pos.tau, pos.d}, connect, colour_);
  }

  if (sky_.drawn) {
    Enter(g, sky_);
    Circle(g, {0, 0}, p.r1, kStar1Colour);
    g.FloodFill(0, 0, kStar1Colour, kStar1Colour);
    if (Finite(pos.sky)) g.SetPixel(pos.sky.x, pos.sky.y, colour_);
  }

  if (light_.drawn) {
    Enter(g, light_);
    PlotPoint(g, run.prevLight, {pos.tau, pos.light}, connect, colour_);
  }

  if (eclipse_.drawn) {
    Enter(g, eclipse_);
    Circle(g, {0, 0}, p.r1, kStar1Colour);
    // Where star 2 was drawn at the step before: its outline there is erased.
    if (run.prevStar2.x != 0) Circle(g, run.prevStar2, p.r2, kViewBackground);
    Circle(g, pos.sky, p.r2, colour_);
    // Star 1 in front: its disc is repainted, hiding star 2's outline on it.
    if (pos.frontSign == -1) g.FloodFill(0, 0, kViewBackground, kStar1Colour);
    run.prevStar2 = pos.sky;
  }
}

}  // namespace ebsim
