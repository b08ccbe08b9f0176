#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/light_fit.h"
#include "core/panel/panel_controls.h"
#include "core/panel/screen_regions.h"
#include "core/simulation/orbit_sweep.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The key that shows the observations screen instead of the runs' screen and
// back; the seed gives it no meaning.
inline constexpr std::string_view kScreenKey = "v";

// Where the observations screen draws, in screen pixels: the header, the
// whole fold over phase -0.2 to 0.8 with its residuals under it, the close-ups
// of the primary and the secondary eclipse with theirs, the table of runs and
// the line of keys (or the open entry) at the bottom.
namespace observations_layout {
inline constexpr ScreenRect kFold{36, 46, 633, 186};
inline constexpr ScreenRect kFoldResiduals{36, 189, 633, 219};
inline constexpr ScreenRect kPrimary{36, 236, 318, 318};
inline constexpr ScreenRect kPrimaryResiduals{36, 321, 318, 343};
inline constexpr ScreenRect kSecondary{352, 236, 633, 318};
inline constexpr ScreenRect kSecondaryResiduals{352, 321, 633, 343};
inline constexpr ScreenRect kRunTable{4, 358, 420, 461};
// The values a fit frees and finds, a line each, in the order of FitParameter.
inline constexpr ScreenRect kFitBox{426, 358, 635, 461};
inline constexpr int kFitLinesTop = 372, kFitLineHeight = 11;
// The screen's controls: the button that goes back to the runs' screen.
inline constexpr std::array<ScreenControl, 1> kControls = {{
    {{574, 3, 635, 19}, kScreenKey, "observations-back", PaletteIndex::kBlack},
}};
}  // namespace observations_layout

// The key that types the epoch (T0) on the observations screen; the seed
// gives it no meaning, and on the runs' screen it still has none.
inline constexpr std::string_view kEpochKey = "T";

// The epoch's entry of the observations screen: the time of a primary
// minimum, in the observations' own time scale, typed in full (a comma may
// stand for the point); Enter takes it when it is a finite number, and the
// fold, the model and the table are drawn again. Anything else keeps the
// epoch as it was. Nothing without observations.
void EnterEpoch(Simulator& sim);

// The value of a typed epoch: a decimal number in double precision, a comma
// taken as the point when no point comes before it; nothing for a text that
// is not wholly a finite number.
[[nodiscard]] std::optional<double> EnteredEpoch(std::string_view typed);

// A panel of the observations screen: its rectangle and the phases and light
// it spans (light as a fraction of l1 + l2).
struct PhasePanel {
  ScreenRect rect{};
  double phaseFrom = 0, phaseTo = 1;
  double lightFrom = 0, lightTo = 1;
  // Phases are taken nearest this one, whole periods added or taken away.
  double centre = 0.3;
};

// The panels the last drawing laid out, which a run in progress draws its
// steps into.
struct ObservationsPanels {
  PhasePanel fold, primary, secondary;
  bool folded = false;  // observations and a period to fold them on
};

// Draws the whole observations screen into its own framebuffer from the
// session's state: the observations folded on the period and epoch of the
// last run (of the values as they are before any run), its model and
// residuals, the runs since the last clear. Without observations it says how
// to load them. Returns the panels it laid out.
ObservationsPanels DrawObservationsScreen(Simulator& sim);

// Shows `screen` (drawing the observations screen first when it is that
// one) and presents it.
void ShowScreen(Simulator& sim, Screen screen);

// The screen key: the other screen.
void ToggleScreen(Simulator& sim);

// A click on the runs' screen: one in the light-curve plot, where no button
// lies, shows the observations screen when observations are loaded (the tap
// target of a touch screen). Returns whether it did.
bool ShowsObservationsOnClick(Simulator& sim, std::int16_t x, std::int16_t y);

// The fit value whose line of the fit box holds screen pixel (x, y), if any.
[[nodiscard]] std::optional<FitParameter> FitLineAt(int x, int y);

// The runs' plots were emptied (the clear key, a restart): so is the list of
// runs and the model; the screen is drawn again when it is shown.
void ClearObservationsRuns(Simulator& sim);

// A run's drawing as RunViews gives it, and on the observations screen too:
// the run's steps are kept as the last run's light curve; with observations
// they are its model too and, while the screen is shown, its curve grows
// there step by step.
class ObservationsRunDrawing final : public RunDrawing {
 public:
  ObservationsRunDrawing(Simulator& sim, RunDrawing& runs) : sim_(sim), runs_(runs) {}

  void RunStarted(int colour) override;
  void ObservedFolded(const std::vector<FoldedPoint>& points) override;
  void StepReached(const Position& pos) override;

  // After the sweep: the run goes into the list with its fit, its model is
  // complete, and the screen is drawn whole when shown.
  void RunEnded();

 private:
  Simulator& sim_;
  RunDrawing& runs_;
  ObservationsPanels panels_;
  PaletteIndex colour_ = PaletteIndex::kBlack;
  bool keeping_ = false;
};

// An entry field opens (`label`, the value it replaces) or shows what has
// been typed; drawn on the observations screen and presented when it is
// shown. EndScreenEntry closes it.
void ShowScreenEntry(Simulator& sim, const std::string& label, float value,
                     const std::string& typed);
void EndScreenEntry(Simulator& sim);

}  // namespace ebsim
