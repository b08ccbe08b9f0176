#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/eclipse_minima.h"
#include "core/analysis/light_fit.h"
#include "core/analysis/period_search.h"
#include "core/raster/graphics.h"
#include "core/simulation/system_params.h"

namespace ebsim {

// The screens the program can show. The runs' screen is the one every run
// draws into, shown or not; the observations screen is drawn whole from the
// state below whenever that state changes.
// The analysis screen (the period search and the times of minimum) is drawn
// into the observations screen's framebuffer when it is shown.
enum class Screen { kRuns, kObservations, kAnalysis };

// A run as the observations screen lists it: its values as they were when it
// started and how well it fit (NaN: no fit).
struct ListedRun {
  long long run = 0;
  PaletteIndex colour = PaletteIndex::kBlack;
  SystemParams params;
  double rms = 0;
};

// The model of the last run as the observations screen draws it: its steps
// (time since periastron, light), the values it ran with, its colour, and
// whether it has ended (a run in progress grows on the screen).
struct ScreenModel {
  std::vector<Point> steps;
  SystemParams params;
  PaletteIndex colour = PaletteIndex::kBlack;
  bool complete = false;
};

// An entry field open while the observations screen is shown: what it sets,
// the value before it, and the text typed so far.
struct ScreenEntry {
  std::string label;  // "R2"
  float value = 0;
  std::string valueText;  // the value as shown when it is no float (an epoch), else ""
  std::string typed;
};

// The last fit of the observations: what it found, what it freed, and the
// run that draws its values.
struct ScreenFit {
  FitResult result;
  FitParameterSet free;
  long long run = 0;
};

// A challenge: a star's observations without its values, which the class
// finds by hand until a run fits within kChallengeMargin of the published
// solution's fit.
struct Challenge {
  std::string name;                    // the preset's
  SystemParams published;              // its values
  bool fitAllowed = true;              // whether the key f may finish the search
  std::optional<double> publishedRms;  // the published values' fit, once taken
  std::optional<long long> metAtRun;   // the run that met it
};
inline constexpr double kChallengeMargin = 1.05;

// The most runs the observations screen lists: the last ones since the plots
// were cleared.
inline constexpr std::size_t kListedRuns = 8;

// What the observations screen is drawn from, and its own framebuffer.
struct ObservationsScreenState {
  Graphics graphics;
  Screen shown = Screen::kRuns;
  // The help is shown on the runs' screen; this is the screen to show again
  // once the program has started over after it.
  Screen afterHelp = Screen::kRuns;
  std::vector<ListedRun> runs;
  std::optional<ScreenModel> model;
  std::optional<ScreenEntry> entry;
  // The values a fit frees: chosen on the screen or by --fit, else the
  // default of the values it starts from.
  std::optional<FitParameterSet> fitFree;
  std::optional<ScreenFit> fit;
  std::optional<Challenge> challenge;
  // The period search asked for (--period-search MIN,MAX; 0 for the
  // search's own bounds), its last result, and the last times of minimum
  // with the period and epoch they were computed for.
  double searchFrom_days = 0, searchTo_days = 0;
  std::optional<PeriodSearchResult> search;
  std::optional<EclipseMinima> minima;
  double minimaPeriod_days = 0, minimaEpoch_days = 0;
  // What the screen tells in place of its keys until the next fit, epoch or
  // clear: a typed epoch converted from another time scale, or refused; how
  // a fit ended.
  std::string message;
};

}  // namespace ebsim
