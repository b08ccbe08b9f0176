#pragma once

#include <optional>
#include <vector>

#include "core/panel/screen_regions.h"
#include "core/raster/graphics.h"
#include "core/simulation/orbit_sweep.h"

namespace ebsim {

// The palette index the observed points are drawn in: dark grey, which no
// palette button gives a run, so that every run's curve stands out on top.
inline constexpr PaletteIndex kObservedColour = PaletteIndex::kDarkGrey;

// The world window of a view: (x1, y1) to (x2, y2).
struct ViewWorld {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A view of one run: its screen rectangle, world window and whether the run
// draws it at all. The first step that enters the view sets its viewport and
// world window through the graphics layer and keeps what they leave; later
// steps put that back, the very same scales, instead of computing them again.
// A frame is drawn at every step only where another view's drawing could reach
// it; elsewhere it still holds the pixels the first step gave it, because no
// drawing of a run leaves the viewport it is done in.
struct RunView {
  ScreenRect pixels{};
  std::optional<PaletteIndex> border;
  ViewWorld world;
  bool drawn = false;
  bool frameEachStep = false;
  std::optional<Graphics::View> entered;
};

// A run as the screen shows it, for SweepOrbit: at its start the labels of
// the two plots (the value of a, the period, the captions T(1) to T(3)) in
// dark grey over whatever is there, in screen pixels; then at every step, in
// the run colour over what earlier runs left, a point (joined to the one
// before once the run connects) in the separation plot and in the light
// curve, star 1 and star 2's position in the sky view, and both discs in the
// eclipse view, star 2's outline of the step before erased (prevStar2 keeps
// where it was drawn, from one run to the next). The folded
// observations go into the light curve before the first step. A view whose
// world window would have no extent or non-finite bounds (a period of 0,
// l1 + l2 = 0, both radii 0, overflowed values) is left undrawn for the run;
// the other views are drawn. The viewport and world window left set are the
// last ones a step entered (the labels' screen window when no step is made).
class RunViews final : public RunDrawing {
 public:
  explicit RunViews(Simulator& sim) : sim_(sim) {}

  void RunStarted(int colour) override;
  void ObservedFolded(const std::vector<FoldedPoint>& points) override;
  void StepReached(const Position& pos) override;

 private:
  Simulator& sim_;
  PaletteIndex colour_ = PaletteIndex::kBlack;
  RunView separation_, sky_, light_, eclipse_;
};

}  // namespace ebsim
