#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/panel/observations_screen.h"
#include "core/panel/panel_controls.h"
#include "core/panel/screen_regions.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The key that searches the observations for their period; the seed gives
// it no meaning.
inline constexpr std::string_view kPeriodSearchKey = "p";
// The key that times every eclipse and draws the O - C diagram.
inline constexpr std::string_view kMinimaKey = "m";
// On the analysis screen: the period the search believes, typed as t.
inline constexpr std::string_view kTakePeriodKey = "P";

// Where the analysis screen draws, in screen pixels.
namespace analysis_layout {
inline constexpr ScreenRect kPeriodogram{36, 46, 633, 176};
inline constexpr ScreenRect kCandidates{4, 196, 316, 296};
inline constexpr ScreenRect kFoldAtP{324, 196, 476, 296};
inline constexpr ScreenRect kFoldAt2P{484, 196, 633, 296};
inline constexpr ScreenRect kOMinusC{36, 318, 633, 448};
inline constexpr int kCandidateLinesTop = 210, kCandidateLineHeight = 16;
// The screen's controls: the button that goes back to the observations
// screen, the screen key as there.
inline constexpr std::array<ScreenControl, 1> kControls = {{
    {{574, 3, 635, 19}, kScreenKey, "analysis-back", PaletteIndex::kBlack},
}};
}  // namespace analysis_layout

// Draws the analysis screen whole into the observations screen's
// framebuffer: the last period search's power against period (log period),
// its five best candidates (each line a tap target: its period, and the
// double beside it), the folds on the best period and on its double side by
// side, and the O - C diagram of the last times of minimum, primaries and
// secondaries in two symbols, with the ephemeris fitted to the primaries.
void DrawAnalysisScreen(Simulator& sim);

// The period-search key: the periodogram of the observations (over the
// range --period-search gives, else the search's own), drawn on the
// analysis screen as it goes (Esc stops it); the candidates go to the log
// as "period RANK PERIOD POWER", the best's double marked "double". Without
// observations the observations screen says how to load them.
void SearchObservationsPeriod(Simulator& sim);

// The minima key: every eclipse the observations cover timed, for the
// period t and the epoch of the fold, and the O - C diagram drawn; the log
// gets "minimum KIND CYCLE TIME SIGMA O-C" for each and "ephemeris T0 SIGMA
// P SIGMA MINIMA" for the line through the primaries.
void TimeObservationsMinima(Simulator& sim);

// On the analysis screen: the period the search believes, typed as t (as an
// entry types it). Nothing before a search.
void TakeSearchedPeriod(Simulator& sim);

// A click on the analysis screen: a candidate's line types its period (the
// right half, its double). Returns whether it hit one.
bool AnalysisScreenClick(Simulator& sim, std::int16_t x, std::int16_t y);

}  // namespace ebsim
