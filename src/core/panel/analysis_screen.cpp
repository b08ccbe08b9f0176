/*
 * Draws the analysis screen for the loaded observations and runs the two computations behind it: a
 * period search, shown as a periodogram, a candidate list and two folds, and the timing of eclipse
 * minima, shown as an O - C plot. Results stay in sim.observationsScreen as optionals, and
 * DrawAnalysisScreen redraws the whole screen from them, so each computation stores its result
 * first and then calls ShowAnalysis. The search polls the keyboard through its progress callback
 * and can be stopped early. A found period is handed over as keystrokes in sim.typedAhead, while
 * the timing reads its period from sim.params.t.
 */
#include "core/panel/analysis_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/panel/observations_fit.h"
#include "core/panel/observations_screen.h"
#include "core/panel/screen_drawing.h"
#include "core/toolkit/buttons.h"

namespace ebsim {

namespace {

namespace layout = analysis_layout;
using namespace screen_drawing;

constexpr PaletteIndex kCandidateColour = PaletteIndex::kRed;
constexpr PaletteIndex kPrimaryColour = PaletteIndex::kBlue;
constexpr PaletteIndex kSecondaryColour = PaletteIndex::kRed;

// %g drops trailing zeros and turns to an exponent once the number has more whole digits than
// asked for: with 3 digits 0.5 gives "0.5" and 2000 gives "2e+03".
[[nodiscard]] std::string Significant(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// The phase of time T folded on `period` from `epoch`, in [-0.2, 0.8).
[[nodiscard]] double FoldedPhase(double time, double epoch, double period) {
  double phase = (time - epoch) / period;
  // Adding 0.2 before the floor moves the cut away from phase 0, so a dip at the epoch is not
  // split between the two edges. A raw phase of 3.9 becomes -0.1 (floor of 4.1 is 4), and 3.5
  // becomes 0.5 (floor of 3.7 is 3).
  phase -= std::floor(phase + 0.2);
  return phase;
}

void DrawFold(Graphics& graphics, const ScreenRect& rect, const ObservedLight& observed,
              double period, const std::string& label) {
  DrawPanelBox(graphics, rect);
  const ObservedCurve& curve = observed.curve;
  // Only the empty box is left for a period that is zero, negative or NaN, which could not be
  // divided by, and for an empty curve, whose minimum and maximum could not be dereferenced.
  if (!(period > 0) || curve.flux.empty()) return;
  const auto [low, high] = std::minmax_element(curve.flux.begin(), curve.flux.end());
  // 5% of the flux range is added at both ends, so 0.6 to 1.0 is drawn on 0.58 to 1.02. The floor
  // of 1e-4 keeps the range from collapsing to zero height when all fluxes are equal.
  const double margin = std::max((*high - *low) * 0.05, 1e-4);
  for (std::size_t k = 0; k < curve.flux.size(); ++k) {
    Pixel pixel;
    if (MapToRect(rect, -0.2, 0.8, *low - margin, *high + margin,
                  FoldedPhase(curve.time_days[k], observed.epoch_days, period), curve.flux[k],
                  pixel))
      DrawDot(graphics.pixels(), rect, pixel, kPointColour);
  }
  Write(graphics, static_cast<float>(rect.left) + 3, static_cast<float>(rect.top) + 2, kSmallWidth,
        kSmallHeight, kTableTextColour, label);
}

void DrawPeriodogram(Graphics& graphics, const ScreenTexts& texts,
                     const PeriodSearchResult& search) {
  const ScreenRect& rect = layout::kPeriodogram;
  DrawPanelBox(graphics, rect);
  if (search.periods_days.size() < 2) {
    Write(graphics, 60, 100, kTextWidth, kTextHeight, kTableTextColour, texts("too-short"));
    return;
  }
  // The axis is logarithmic and runs from the first period to the last, so the search's periods
  // have to be positive and in ascending order for the curve to fit it.
  const double from = std::log10(search.periods_days.front());
  const double to = std::log10(search.periods_days.back());
  double top = 0;
  for (double power : search.power_of_period) top = std::max(top, power);
  // The extra 15% leaves room for the candidate numbers written above the peaks. Without a
  // positive power the scale ends at 1, so that it never has zero height.
  top = top > 0 ? top * 1.15 : 1;
  Pixel previous;
  bool connected = false;
  for (std::size_t k = 0; k < search.periods_days.size(); ++k) {
    Pixel pixel;
    const bool mapped = MapToRect(rect, from, to, 0, top, std::log10(search.periods_days[k]),
                                  search.power_of_period[k], pixel);
    // A segment needs both of its ends mapped. A point that cannot be mapped therefore leaves a
    // gap, and the next good point starts a new piece of line.
    if (mapped && connected) DrawSegment(graphics, rect, previous, pixel, PaletteIndex::kBlack);
    connected = mapped;
    previous = pixel;
  }
  for (std::size_t k = 0; k < search.candidates.size(); ++k) {
    Pixel peak;
    if (!MapToRect(rect, from, to, 0, top, std::log10(search.candidates[k].period_days),
                   search.candidates[k].power, peak))
      continue;
    // Counted from 1, as in the candidate list and the log, so a number on the plot finds its line
    // there.
    Write(graphics, static_cast<float>(peak.x - 3), static_cast<float>(peak.y - 10), kSmallWidth,
          kSmallHeight, kCandidateColour, std::to_string(k + 1));
  }
  // The periods at the decades and their halves under the plot.
  for (double decade = std::pow(10, std::floor(from)); decade <= std::pow(10, to); decade *= 10)
    for (double mark : {decade, 2 * decade, 5 * decade}) {
      Pixel tick;
      // The first decade is rounded down and the last one's multiples may overshoot, so marks
      // outside the axis are skipped. For periods from 0.3 to 30 days the decades are 0.1, 1 and
      // 10: 0.1, 0.2 and 50 fall away, and 0.5, 1, 2, 5, 10 and 20 are written.
      if (std::log10(mark) < from || std::log10(mark) > to ||
          !MapToRect(rect, from, to, 0, top, std::log10(mark), 0, tick))
        continue;
      Write(graphics, static_cast<float>(tick.x) - 8, static_cast<float>(rect.bottom) + 4,
            kSmallWidth, kSmallHeight, kHintColour, Significant(mark, 3));
    }
  Write(graphics, 2, static_cast<float>(rect.bottom) + 4, kSmallWidth, kSmallHeight, kHintColour,
        texts("days"));
}

void DrawCandidates(Graphics& graphics, const ScreenTexts& texts,
                    const PeriodSearchResult& search) {
  const ScreenRect& box = layout::kCandidates;
  DrawPanelBox(graphics, box);
  Write(graphics, static_cast<float>(box.left) + 3, static_cast<float>(box.top) + 3, kSmallWidth,
        kSmallHeight, kTableTextColour, texts("candidates"));
  for (std::size_t k = 0; k < search.candidates.size(); ++k) {
    const PeriodCandidate& candidate = search.candidates[k];
    // Only the first candidate has a doubled period determined by the search and a star for the
    // believed one of the two; the others simply show twice their period. A first line can read
    // "1* 0.62  2P  1.24  0.413", with the star behind 2P instead when the double is believed. A
    // blank takes the star's place to keep the columns in line.
    const bool best = k == 0;
    const bool believedSingle = best && !search.doubled_is_period;
    const bool believedDouble = best && search.doubled_is_period;
    const double doubled = best ? search.doubled_period_days : 2 * candidate.period_days;
    const std::string line = std::to_string(k + 1) + (believedSingle ? "*" : " ") + " " +
                             Significant(candidate.period_days, 8) + "  2P" +
                             (believedDouble ? "*" : " ") + " " + Significant(doubled, 8) + "  " +
                             Fixed(candidate.power, 3);
    // AnalysisScreenClick works out the same line positions from these two layout constants, so a
    // change to the placing here has to be made there too.
    Write(graphics, static_cast<float>(box.left) + 3,
          static_cast<float>(layout::kCandidateLinesTop +
                             layout::kCandidateLineHeight * static_cast<int>(k)),
          kSmallWidth, kSmallHeight + 1, kTableTextColour, line);
  }
}

// A filled square for a primary, an open one for a secondary, round `at`.
void DrawMinimumMark(Graphics& graphics, const ScreenRect& rect, Pixel at, MinimumKind kind,
                     PaletteIndex colour) {
  if (kind == MinimumKind::kPrimary) {
    // The steps -2, 0 and 2 are halved to the offsets -1, 0 and 1, which makes nine dots in a
    // block of three by three.
    for (int dy = -2; dy <= 2; dy += 2)
      for (int dx = -2; dx <= 2; dx += 2)
        DrawDot(graphics.pixels(), rect, {at.x + dx / 2, at.y + dy / 2}, colour);
    return;
  }
  DrawSegment(graphics, rect, {at.x - 3, at.y - 3}, {at.x + 3, at.y - 3}, colour);
  DrawSegment(graphics, rect, {at.x + 3, at.y - 3}, {at.x + 3, at.y + 3}, colour);
  DrawSegment(graphics, rect, {at.x + 3, at.y + 3}, {at.x - 3, at.y + 3}, colour);
  DrawSegment(graphics, rect, {at.x - 3, at.y + 3}, {at.x - 3, at.y - 3}, colour);
}

void DrawOMinusC(Graphics& graphics, const Simulator& sim) {
  const ScreenRect& rect = layout::kOMinusC;
  DrawPanelBox(graphics, rect);
  const std::optional<EclipseMinima>& timed = sim.observationsScreen.minima;
  // An unset optional means that no timing was run, and the hint is shown; a timing that ran but
  // found nothing gets a message of its own. Past this point minima.front() exists.
  if (!timed || timed->minima.empty()) {
    Write(graphics, 60, static_cast<float>(rect.top) + 50, kTextWidth, kTextHeight,
          kTableTextColour, sim.screenTexts(timed ? "no-whole-eclipse" : "minima-hint"));
    return;
  }
  const std::vector<TimedMinimum>& minima = timed->minima;
  // The vertical range starts at 0 and only grows, so the zero line stays inside the plot even
  // when all minima come early or all come late.
  double cycleFrom = minima.front().cycle, cycleTo = cycleFrom, low = 0, high = 0;
  for (const TimedMinimum& minimum : minima) {
    cycleFrom = std::min(cycleFrom, minimum.cycle);
    cycleTo = std::max(cycleTo, minimum.cycle);
    // Days become minutes, so 0.001 days is 1.44. The error bars count towards the range, not just
    // the points.
    const double minutes = minimum.o_minus_c_days * 24 * 60, sigma = minimum.sigma_days * 24 * 60;
    low = std::min(low, minutes - sigma);
    high = std::max(high, minutes + sigma);
  }
  // A tenth of the range is added at each end, so -2 to 6 minutes becomes -2.8 to 6.8. At least
  // 0.05 minutes is added, which keeps the scale from being empty when everything is 0.
  const double margin = std::max((high - low) * 0.1, 0.05);
  low -= margin;
  high += margin;
  // A single minimum has no span of its own and is given one cycle: at cycle 5 the axis runs from
  // 4.95 to 5.05.
  const double span = std::max(cycleTo - cycleFrom, 1.0);
  cycleFrom -= span * 0.05;
  cycleTo += span * 0.05;
  Pixel left, right;
  if (MapToRect(rect, cycleFrom, cycleTo, low, high, cycleFrom, 0, left) &&
      MapToRect(rect, cycleFrom, cycleTo, low, high, cycleTo, 0, right))
    DrawSegment(graphics, rect, left, right, kFrameColour);
  // The line through the primaries, as an O - C of the fold's ephemeris.
  if (timed->ephemeris) {
    const Ephemeris& e = *timed->ephemeris;
    // Compares the fitted ephemeris with the epoch and period the minima were timed with, kept in
    // the state because sim.params.t may have changed since. With equal epochs, a period longer by
    // 0.0001 days gives 0.01 days at cycle 100, or 14.4 minutes.
    const auto line = [&](double cycle) {
      return (e.epoch_days + e.period_days * cycle -
              (sim.observationsScreen.minimaEpoch_days +
               sim.observationsScreen.minimaPeriod_days * cycle)) *
             24 * 60;
    };
    Pixel a, b;
    if (MapToRect(rect, cycleFrom, cycleTo, low, high, cycleFrom, line(cycleFrom), a) &&
        MapToRect(rect, cycleFrom, cycleTo, low, high, cycleTo, line(cycleTo), b))
      DrawSegment(graphics, rect, a, b, kPrimaryColour);
  }
  for (const TimedMinimum& minimum : minima) {
    const double minutes = minimum.o_minus_c_days * 24 * 60, sigma = minimum.sigma_days * 24 * 60;
    Pixel at, below, above;
    if (!MapToRect(rect, cycleFrom, cycleTo, low, high, minimum.cycle, minutes, at)) continue;
    const bool primary = minimum.kind == MinimumKind::kPrimary;
    const PaletteIndex colour = primary ? kPrimaryColour : kSecondaryColour;
    // The bar is left out unless both its ends can be mapped, but the mark is drawn in either
    // case, and after the bar, so it lies on top.
    if (MapToRect(rect, cycleFrom, cycleTo, low, high, minimum.cycle, minutes - sigma, below) &&
        MapToRect(rect, cycleFrom, cycleTo, low, high, minimum.cycle, minutes + sigma, above))
      DrawSegment(graphics, rect, below, above, colour);
    DrawMinimumMark(graphics, rect, at, minimum.kind, colour);
  }
  // The labels give the ends of the scale in minutes with the margins included, not the largest
  // and smallest O - C.
  Write(graphics, 2, static_cast<float>(rect.top), kLabelWidth, kSmallHeight, kHintColour,
        Fixed(high, 1));
  Write(graphics, 2, static_cast<float>(rect.bottom) - kSmallHeight, kLabelWidth, kSmallHeight,
        kHintColour, Fixed(low, 1));
  Write(graphics, static_cast<float>(rect.left), static_cast<float>(rect.bottom) + 4, kSmallWidth,
        kSmallHeight, kHintColour,
        sim.screenTexts("o-minus-c", {Fixed(cycleFrom, 0), Fixed(cycleTo, 0)}));
}

// Reads sim.observed without a check, so the caller must have made sure there are observations, as
// DrawAnalysisScreen does.
void DrawHeader(Graphics& graphics, const Simulator& sim) {
  const ScreenTexts& texts = sim.screenTexts;
  DrawScreenControls(graphics, texts, layout::kControls);
  const ObservedCurve& curve = sim.observed->curve;
  Write(graphics, 4, 4, kTitleSize, kTitleSize + 1, kTitleColour,
        texts("analysis-title", {curve.name, std::to_string(curve.flux.size()),
                                 curve.time_scale.empty() ? texts("days") : curve.time_scale})
            .substr(0, 62));
  const ObservationsScreenState& state = sim.observationsScreen;
  // Starts with the hint for the case that no search was made; a search replaces it with its best
  // peak or, without candidates, with the message that nothing was found. A stopped search can
  // still have a best peak, and the text then says it was stopped.
  std::string found = texts("search-hint");
  if (state.search && !state.search->candidates.empty()) {
    const PeriodSearchResult& s = *state.search;
    found = texts("best-peak",
                  {Significant(s.best_period_days, 8), Significant(s.doubled_period_days, 8),
                   texts(s.doubled_is_period ? "double-differs" : "double-agrees")}) +
            (s.stopped ? " - " + texts("stopped") : "");
  } else if (state.search) {
    found = texts("no-period-found");
  }
  Write(graphics, 4, 18, kSmallWidth, kSmallHeight, kTextColour, found);
  // Until minima are timed this line names the period a timing would use. A timing that gave no
  // ephemeris shows how many minima it did find.
  std::string ephemeris = texts("minima-for", {Float(sim.params.t)});
  if (state.minima && state.minima->ephemeris) {
    const Ephemeris& e = *state.minima->ephemeris;
    ephemeris = texts("ephemeris", {FitValueText(e.epoch_days, e.epoch_sigma_days),
                                    FitValueText(e.epoch_sigma_days, e.epoch_sigma_days),
                                    FitValueText(e.period_days, e.period_sigma_days),
                                    FitValueText(e.period_sigma_days, e.period_sigma_days),
                                    std::to_string(e.minima)});
  } else if (state.minima) {
    ephemeris = texts("few-primaries", {std::to_string(state.minima->minima.size())});
  }
  Write(graphics, 4, 31, kSmallWidth, kSmallHeight, kTextColour, ephemeris);
}

void DrawAnalysisKeys(Graphics& graphics, const ScreenTexts& texts,
                      const ObservationsScreenState& state) {
  // The strip is wiped first because the search's progress calls this again and again without
  // blanking the screen, and the texts would pile up. A message takes the place of the key hints,
  // cut to 104 characters.
  FillRect(graphics, {0, 462, kScreenWidth - 1, kScreenHeight - 1}, kBackground);
  Write(graphics, 4, 467, kSmallWidth, kSmallHeight,
        state.message.empty() ? kHintColour : kEntryColour,
        state.message.empty() ? texts("analysis-keys") : state.message.substr(0, 104));
}

// Shows the analysis screen drawn afresh.
void ShowAnalysis(Simulator& sim) {
  // The screen is drawn completely before it is handed to the platform, so stored results have to
  // be in the state by the time this is called.
  sim.observationsScreen.shown = Screen::kAnalysis;
  DrawAnalysisScreen(sim);
  sim.platform().ShowScreen(sim.shownPixels());
  sim.platform().Present();
}

// Keys typed while long work ran: Esc stops it; the others wait behind it.
[[nodiscard]] bool KeysSayGoOn(Simulator& sim, std::vector<std::string>& typed) {
  Platform& platform = sim.platform();
  // An empty key ends the polling. Esc is consumed and returns at once, so keys still waiting
  // behind it stay with the platform, while those read before it remain in `typed`.
  for (std::string key = platform.PollKey(); !key.empty(); key = platform.PollKey()) {
    if (key == kEscapeKey) return false;
    typed.push_back(std::move(key));
  }
  return true;
}

void TypePeriod(Simulator& sim, double period) {
  std::vector<std::string> keys;
  TypeValue(keys, 't', period);
  // The keystrokes go in front of keys already waiting, so the period's digits are not mixed with
  // them. Nothing is written to sim.params here.
  sim.typedAhead.insert(sim.typedAhead.begin(), keys.begin(), keys.end());
}

}  // namespace

void DrawAnalysisScreen(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  Graphics& graphics = state.graphics;
  BlankScreen(graphics);
  // Without observations the screen stays blank, and DrawHeader and DrawFold, which need them, are
  // not reached.
  if (!sim.observed) return;
  DrawHeader(graphics, sim);
  if (state.search) {
    DrawPeriodogram(graphics, sim.screenTexts, *state.search);
    DrawCandidates(graphics, sim.screenTexts, *state.search);
    DrawFold(graphics, layout::kFoldAtP, *sim.observed, state.search->best_period_days,
             "p = " + Significant(state.search->best_period_days, 7));
    DrawFold(graphics, layout::kFoldAt2P, *sim.observed, state.search->doubled_period_days,
             "2p = " + Significant(state.search->doubled_period_days, 7));
  } else {
    DrawPanelBox(graphics, layout::kPeriodogram);
    Write(graphics, 60, 100, kTextWidth, kTextHeight, kTableTextColour,
          sim.screenTexts("search-observations"));
  }
  // Drawn whether or not there is a search, since minima can be timed with a period that was typed
  // in.
  DrawOMinusC(graphics, sim);
  DrawAnalysisKeys(graphics, sim.screenTexts, state);
  graphics.ResetViewport();
  graphics.ResetWorldWindow();
}

void SearchObservationsPeriod(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  state.message.clear();
  if (!sim.observed) {
    state.message = sim.screenTexts("search-without-observations");
    ShowScreen(sim, Screen::kObservations);
    return;
  }
  Platform& platform = sim.platform();
  std::vector<std::string> typed;
  PeriodSearchOptions options;
  options.min_period_days = state.searchFrom_days;
  options.max_period_days = state.searchTo_days;
  // The screen is switched before the search starts, so that the progress drawn into
  // state.graphics can be seen while the work runs.
  state.shown = Screen::kAnalysis;
  platform.ShowScreen(sim.shownPixels());
  const PeriodSearchProgress progress = [&](double fraction) {
    // A bar across the periodogram's place, and the share done.
    Graphics& graphics = state.graphics;
    const ScreenRect& r = layout::kPeriodogram;
    DrawPanelBox(graphics, r);
    // The clamp keeps the bar inside the box for a share outside 0 to 1; at 0.25 a box 400 pixels
    // wide is filled for 100.
    FillRect(
        graphics,
        {r.left, r.bottom - 12,
         r.left + static_cast<int>(std::clamp(fraction, 0.0, 1.0) * (r.right - r.left)), r.bottom},
        PaletteIndex::kBlue);
    state.message =
        sim.screenTexts("searching", {std::to_string(static_cast<int>(fraction * 100))});
    DrawAnalysisKeys(graphics, sim.screenTexts, state);
    platform.WorkShown();
    // The answer goes back to the search: false, after Esc, asks it to stop.
    return KeysSayGoOn(sim, typed);
  };
  state.search = SearchPeriod(sim.observed->curve, options, progress);
  // Overwrites the "searching" text left by the last progress call. The result of a stopped search
  // is kept, and its candidates are logged and drawn like those of a finished one.
  state.message = state.search->stopped ? sim.screenTexts("search-stopped") : "";
  const PeriodSearchResult& search = *state.search;
  char line[160];
  for (std::size_t k = 0; k < search.candidates.size(); ++k) {
    std::snprintf(line, sizeof line, "period %zu %.9g %.4g", k + 1,
                  search.candidates[k].period_days, search.candidates[k].power);
    platform.AnalysisLogged(line);
  }
  if (!search.candidates.empty()) {
    // Logs the field that TakeSearchedPeriod types, followed by whether the search took the
    // doubled period for the true one.
    std::snprintf(line, sizeof line, "period best %.9g %s", search.period_days,
                  search.doubled_is_period ? "double" : "single");
    platform.AnalysisLogged(line);
  }
  // Keys typed during the search go to the end in the order they came, behind any that were
  // waiting before it.
  sim.typedAhead.insert(sim.typedAhead.end(), typed.begin(), typed.end());
  ShowAnalysis(sim);
}

void TimeObservationsMinima(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  state.message.clear();
  if (!sim.observed) {
    state.message = sim.screenTexts("minima-without-observations");
    ShowScreen(sim, Screen::kObservations);
    return;
  }
  const double period = sim.params.t;
  // The negated comparison catches NaN along with zero and negative periods, and isfinite catches
  // infinity.
  if (!(period > 0) || !std::isfinite(period)) {
    state.message = sim.screenTexts("minima-without-period");
    ShowAnalysis(sim);
    return;
  }
  // Period and epoch are stored with the result because DrawOMinusC needs the very values used for
  // the timing, even after the user has changed the parameter.
  state.minimaPeriod_days = period;
  state.minimaEpoch_days = sim.observed->epoch_days;
  state.minima = TimeEclipseMinima(sim.observed->curve, period, sim.observed->epoch_days);
  Platform& platform = sim.platform();
  char line[200];
  for (const TimedMinimum& minimum : state.minima->minima) {
    // Times, sigma and O - C are logged in days, while the plot shows the last two in minutes.
    std::snprintf(line, sizeof line, "minimum %s %g %.7f %.7f %.7f",
                  minimum.kind == MinimumKind::kPrimary ? "primary" : "secondary", minimum.cycle,
                  minimum.time_days, minimum.sigma_days, minimum.o_minus_c_days);
    platform.AnalysisLogged(line);
  }
  if (state.minima->ephemeris) {
    const Ephemeris& e = *state.minima->ephemeris;
    std::snprintf(line, sizeof line, "ephemeris %.7f %.7f %.9f %.9f %d", e.epoch_days,
                  e.epoch_sigma_days, e.period_days, e.period_sigma_days, e.minima);
    platform.AnalysisLogged(line);
  }
  ShowAnalysis(sim);
}

void TakeSearchedPeriod(Simulator& sim) {
  const std::optional<PeriodSearchResult>& search = sim.observationsScreen.search;
  // Without a search or a candidate there is no period to type, and the call does nothing.
  if (!search || search->candidates.empty()) return;
  TypePeriod(sim, search->period_days);
}

bool AnalysisScreenClick(Simulator& sim, std::int16_t x, std::int16_t y) {
  const std::optional<PeriodSearchResult>& search = sim.observationsScreen.search;
  const ScreenRect& box = layout::kCandidates;
  // False tells the caller that the click was not used here. Both side edges of the box still
  // count as inside.
  if (!search || x < box.left || x > box.right) return false;
  for (std::size_t k = 0; k < search->candidates.size(); ++k) {
    const int top =
        layout::kCandidateLinesTop - 4 + layout::kCandidateLineHeight * static_cast<int>(k);
    // Each line's band begins 4 pixels above its text and excludes its lower edge, so neighbouring
    // bands meet without overlapping and a click belongs to one candidate at most.
    if (y < top || y >= top + layout::kCandidateLineHeight) continue;
    // The left of the line takes the period, the right its double.
    const double period = search->candidates[k].period_days;
    const bool doubled = x > (box.left + box.right) / 2;
    // Types the same double that DrawCandidates shows: the search's own value for the first line,
    // twice the period for the others.
    TypePeriod(sim, doubled ? (k == 0 ? search->doubled_period_days : 2 * period) : period);
    return true;
  }
  return false;
}

}  // namespace ebsim
