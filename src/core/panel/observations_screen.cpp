#include "core/panel/observations_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "core/numbers/float_text.h"
#include "core/panel/analysis_screen.h"
#include "core/panel/edit_field.h"
#include "core/panel/observations_fit.h"
#include "core/panel/screen_drawing.h"
#include "core/simulation/epoch_scale.h"
#include "core/simulation/fit_text.h"
#include "core/simulation/model_curve.h"
#include "core/simulation/time_from_anomaly.h"
#include "core/text/stroke_font.h"
#include "core/toolkit/buttons.h"

namespace ebsim {

namespace {

namespace layout = observations_layout;
using namespace screen_drawing;

// The whole fold: the primary minimum at 0, the secondary of a circular
// orbit at 0.5 well inside.
constexpr double kFoldFrom = -0.2, kFoldTo = 0.8;
// A close-up spans three eclipse durations, within these bounds; without a
// model the duration is that of a circular edge-on orbit.
constexpr double kEclipsesPerCloseUp = 3;
constexpr double kNarrowestCloseUp = 0.01, kWidestCloseUp = 0.4;
// How much of a panel's light range is left free above and below.
constexpr double kLightMargin = 0.08;
// A residual axis spans a few times the scatter, at least this much.
constexpr double kSmallestResidualScale = 0.001;

// A phase brought within half a period of `centre`.
[[nodiscard]] double PhaseNear(double phase, double centre) {
  return centre + std::remainder(phase - centre, 1.0);
}

// Phase in [kFoldFrom, kFoldTo) of a time since periastron, for a run whose
// primary minimum lies at tau1.
[[nodiscard]] double PhaseOf(double tau, double tau1, double period) {
  double phase = (tau - tau1) / period;
  phase -= std::floor(phase - kFoldFrom);
  return phase;
}

[[nodiscard]] bool ToPixel(const PhasePanel& panel, double phase, double light, Pixel& pixel) {
  return MapToRect(panel.rect, panel.phaseFrom, panel.phaseTo, panel.lightFrom, panel.lightTo,
                   phase, light, pixel);
}

// ---- What is drawn --------------------------------------------------------------

// The time since periastron of the true anomaly `nu` brought into [0, 2 pi).
[[nodiscard]] float TauAtAnomaly(const SystemParams& params, long double nu) {
  const long double circle = static_cast<long double>(params.pi) * 2;
  if (std::isfinite(nu) && circle > 0) {
    nu = std::fmod(nu, circle);
    if (nu < 0) nu += circle;
  }
  return TimeFromAnomaly(static_cast<float>(nu), params.e, params.t, params.pi);
}

// The fold of the screen: the observations' phases and light (fractions of
// l1 + l2), the model's residual at each where there is a model, and the
// model's own steps as phases and light.
struct ScreenFold {
  std::vector<double> phase, light, residual;
  std::vector<double> modelPhase, modelLight;
  double secondaryPhase = 0.5;
  double eclipseWidth = 0;  // in phase; 0 when unknown
  bool hasModel = false;
};

// The phase width of the dip of a model around `centre`: the steps from the
// one nearest the centre outward while the light stays below the light
// outside the eclipses. 0 when the model has no dip there.
[[nodiscard]] double DipWidth(const ScreenFold& fold, double centre) {
  const std::size_t n = fold.modelPhase.size();
  if (n < 3) return 0;
  const double top = *std::max_element(fold.modelLight.begin(), fold.modelLight.end());
  const double bottom = *std::min_element(fold.modelLight.begin(), fold.modelLight.end());
  if (!(top - bottom > 1e-6)) return 0;
  const double below = top - (top - bottom) * 1e-3;
  std::size_t nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < n; ++k) {
    const double distance = std::fabs(PhaseNear(fold.modelPhase[k], centre) - centre);
    if (distance < best) {
      best = distance;
      nearest = k;
    }
  }
  if (!(fold.modelLight[nearest] < below)) return 0;
  std::size_t before = 0, after = 0;
  while (before + 1 < n && fold.modelLight[(nearest + n - before - 1) % n] < below) ++before;
  while (after + 1 < n && fold.modelLight[(nearest + after + 1) % n] < below) ++after;
  const double from = PhaseNear(fold.modelPhase[(nearest + n - before) % n], centre);
  const double to = PhaseNear(fold.modelPhase[(nearest + after) % n], centre);
  return std::max(0.0, to - from);
}

[[nodiscard]] ScreenFold MakeFold(const Simulator& sim, const SystemParams& params,
                                  const ScreenModel* model) {
  ScreenFold fold;
  const double period = params.t;
  const double totalLight = static_cast<double>(params.l1) + params.l2;
  const double tau1 = PrimaryMinimumTau(params);
  const double tau2 = TauAtAnomaly(params, static_cast<long double>(params.pi) * 3 / 2 - params.w);
  if (std::isfinite(tau1) && std::isfinite(tau2) && period > 0)
    fold.secondaryPhase = PhaseOf(tau2, tau1, period);
  if (!sim.observed || !(period > 0) || !std::isfinite(period) || !std::isfinite(tau1)) return fold;
  const std::vector<FoldedPoint> points = FoldObserved(*sim.observed, params);
  fold.phase.reserve(points.size());
  fold.light.reserve(points.size());
  const bool lit = std::isfinite(totalLight) && totalLight != 0;
  for (const FoldedPoint& point : points) {
    fold.phase.push_back(PhaseOf(point.tau, tau1, period));
    fold.light.push_back(lit ? point.light / totalLight : point.light);
  }
  if (model == nullptr || !lit) return fold;
  for (const Point& step : model->steps) {
    fold.modelPhase.push_back(PhaseOf(step.x, tau1, period));
    fold.modelLight.push_back(step.y / totalLight);
  }
  if (!model->complete) return fold;
  const ClosedModel closed(model->steps, period);
  if (!closed.valid()) return fold;
  fold.hasModel = true;
  fold.residual.reserve(points.size());
  std::size_t segment = 0;
  for (const FoldedPoint& point : points)
    fold.residual.push_back((point.light - closed.At(point.tau, segment)) / totalLight);
  return fold;
}

// A panel's light range: what the points inside its phases and the model
// span, with a margin; 0 to 1.1 when nothing lies there.
void FitLight(PhasePanel& panel, const ScreenFold& fold) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  const auto take = [&](double phase, double light) {
    const double near = PhaseNear(phase, panel.centre);
    if (near < panel.phaseFrom || near > panel.phaseTo || !std::isfinite(light)) return;
    low = std::min(low, light);
    high = std::max(high, light);
  };
  for (std::size_t k = 0; k < fold.phase.size(); ++k) take(fold.phase[k], fold.light[k]);
  for (std::size_t k = 0; k < fold.modelPhase.size(); ++k)
    take(fold.modelPhase[k], fold.modelLight[k]);
  if (!(low <= high)) {
    low = 0;
    high = 1.1;
  }
  const double margin = std::max((high - low) * kLightMargin, 1e-4);
  panel.lightFrom = low - margin;
  panel.lightTo = high + margin;
}

[[nodiscard]] PhasePanel CloseUp(const ScreenRect& rect, double centre, double width) {
  PhasePanel panel;
  panel.rect = rect;
  panel.centre = centre;
  panel.phaseFrom = centre - width / 2;
  panel.phaseTo = centre + width / 2;
  return panel;
}

// The scatter of the residuals inside a panel's phases, as the half-height
// of its residual axis: a round value of at least three times their RMS.
[[nodiscard]] double ResidualScale(const PhasePanel& panel, const ScreenFold& fold) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t k = 0; k < fold.residual.size(); ++k) {
    const double near = PhaseNear(fold.phase[k], panel.centre);
    if (near < panel.phaseFrom || near > panel.phaseTo || !std::isfinite(fold.residual[k]))
      continue;
    sum += fold.residual[k] * fold.residual[k];
    ++count;
  }
  const double wanted = std::max(kSmallestResidualScale,
                                 count > 0 ? 3 * std::sqrt(sum / static_cast<double>(count)) : 0.0);
  constexpr std::array<double, 3> kSteps = {1, 2, 5};
  for (double decade = kSmallestResidualScale; decade < 1e6; decade *= 10)
    for (double step : kSteps)
      if (step * decade >= wanted) return step * decade;
  return wanted;
}

void DrawPoints(Graphics& graphics, const PhasePanel& panel, const std::vector<double>& phases,
                const std::vector<double>& values) {
  Framebuffer& pixels = graphics.pixels();
  for (std::size_t k = 0; k < phases.size(); ++k) {
    Pixel pixel;
    if (ToPixel(panel, PhaseNear(phases[k], panel.centre), values[k], pixel))
      DrawDot(pixels, panel.rect, pixel, kPointColour);
  }
}

// The model's steps joined in order, broken where the phase wraps round.
void DrawModel(Graphics& graphics, const PhasePanel& panel, const ScreenFold& fold,
               PaletteIndex colour) {
  const std::size_t n = fold.modelPhase.size();
  Pixel previous;
  bool connected = false;
  double previousPhase = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double phase = PhaseNear(fold.modelPhase[k], panel.centre);
    Pixel pixel;
    const bool mapped = ToPixel(panel, phase, fold.modelLight[k], pixel);
    if (mapped && connected && std::fabs(phase - previousPhase) < 0.5)
      DrawSegment(graphics, panel.rect, previous, pixel, colour);
    else if (mapped && n == 1)
      DrawSegment(graphics, panel.rect, pixel, pixel, colour);
    connected = mapped;
    previous = pixel;
    previousPhase = phase;
  }
}

void DrawPhaseLabels(Graphics& graphics, const PhasePanel& panel, int y) {
  // About five labels: a step of 1, 2 or 5 times a power of ten.
  const double span = panel.phaseTo - panel.phaseFrom;
  double step = 0.2;
  for (double decade = 1e-4; decade < 1; decade *= 10) {
    const double steps[] = {decade, 2 * decade, 5 * decade};
    bool found = false;
    for (double each : steps)
      if (span / each <= 6) {
        step = each;
        found = true;
        break;
      }
    if (found) break;
  }
  const int decimals = step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
  const double first = std::ceil(panel.phaseFrom / step - 1e-9) * step;
  for (double phase = first; phase <= panel.phaseTo + 1e-9; phase += step) {
    Pixel tick;
    if (!ToPixel(panel, phase, panel.lightFrom, tick)) continue;
    // A tick under the panel; the label centred on it, kept on the screen.
    graphics.ResetViewport();
    graphics.ResetWorldWindow();
    graphics.DrawLine(static_cast<float>(tick.x), static_cast<float>(y - 3),
                      static_cast<float>(tick.x), static_cast<float>(y - 1), kFrameColour);
    const std::string text = Fixed(std::fabs(phase) < 1e-9 ? 0.0 : phase, decimals);
    const float left = std::clamp(
        static_cast<float>(tick.x) - static_cast<float>(text.size()) * kSmallWidth / 2, 0.0f,
        static_cast<float>(kScreenWidth) - kSmallWidth * static_cast<float>(text.size()));
    Write(graphics, left, static_cast<float>(y), kSmallWidth, kSmallHeight, kHintColour, text);
  }
}

void DrawLightLabels(Graphics& graphics, const PhasePanel& panel, int x) {
  const double span = panel.lightTo - panel.lightFrom;
  const int decimals = span < 0.2 ? 3 : 2;
  Write(graphics, static_cast<float>(x), static_cast<float>(panel.rect.top), kLabelWidth,
        kSmallHeight, kHintColour, Fixed(panel.lightTo, decimals));
  Write(graphics, static_cast<float>(x), static_cast<float>(panel.rect.bottom) - kSmallHeight,
        kLabelWidth, kSmallHeight, kHintColour, Fixed(panel.lightFrom, decimals));
}

// One panel of light and the residuals under it.
void DrawLightAndResiduals(Graphics& graphics, const PhasePanel& panel,
                           const ScreenRect& residualRect, const ScreenFold& fold,
                           PaletteIndex modelColour, int labelX) {
  DrawPanelBox(graphics, panel.rect);
  DrawPanelBox(graphics, residualRect);
  DrawPoints(graphics, panel, fold.phase, fold.light);
  DrawModel(graphics, panel, fold, modelColour);
  DrawLightLabels(graphics, panel, labelX);
  DrawPhaseLabels(graphics,
                  PhasePanel{residualRect, panel.phaseFrom, panel.phaseTo, 0, 1, panel.centre},
                  residualRect.bottom + 4);
  if (!fold.hasModel) return;
  const double scale = ResidualScale(panel, fold);
  const PhasePanel residuals{residualRect, panel.phaseFrom, panel.phaseTo,
                             -scale,       scale,           panel.centre};
  Pixel left, right;
  if (ToPixel(residuals, panel.phaseFrom, 0, left) && ToPixel(residuals, panel.phaseTo, 0, right))
    DrawSegment(graphics, residualRect, left, right, kFrameColour);
  DrawPoints(graphics, residuals, fold.phase, fold.residual);
  Write(graphics, static_cast<float>(labelX), static_cast<float>(residualRect.top), kLabelWidth,
        kSmallHeight, kHintColour, "+" + FitRmsText(scale));
  Write(graphics, static_cast<float>(labelX),
        static_cast<float>(residualRect.bottom) - kSmallHeight, kLabelWidth, kSmallHeight,
        kHintColour, "-" + FitRmsText(scale));
}

// ---- The header, the table and the keys ------------------------------------------

[[nodiscard]] std::string RunsFitText(const ScreenTexts& texts, double rms) {
  return std::isnan(rms) ? texts("no-fit") : FitRmsText(rms);
}

void DrawHeader(Graphics& graphics, const Simulator& sim, const SystemParams& params) {
  const ObservationsScreenState& state = sim.observationsScreen;
  const ScreenTexts& texts = sim.screenTexts;
  DrawScreenControls(graphics, texts, layout::kControls);
  if (!sim.observed) {
    Write(graphics, 4, 4, kTitleSize, kTitleSize + 1, kTitleColour, texts("observations-title"));
    return;
  }
  const ObservedCurve& curve = sim.observed->curve;
  std::string title = curve.name;
  if (!curve.band.empty()) title += "   " + texts("band", {curve.band});
  title += "   " + texts("points", {std::to_string(curve.flux.size())}) + "   " +
           texts("time-in", {curve.time_scale.empty() ? texts("days") : curve.time_scale});
  Write(graphics, 4, 4, kTitleSize, kTitleSize + 1, kTitleColour, title.substr(0, 62));
  Write(graphics, 4, 18, kTextWidth, kTextHeight, kTextColour,
        texts("folded", {Float(params.t), Fixed(sim.observed->epoch_days, 6)}));
  std::string fit;
  if (state.model && !state.model->complete) {
    fit = texts("run-drawing");
  } else if (!state.runs.empty()) {
    const ListedRun& last = state.runs.back();
    fit = texts("run-fit", {std::to_string(last.run), RunsFitText(texts, last.rms)});
  } else {
    fit = texts("no-run");
  }
  const PaletteIndex colour = state.model ? state.model->colour : kTextColour;
  graphics.ResetViewport();
  graphics.FillBox(4, 31, 14, 40, kPlotBackground);
  graphics.FillBox(6, 33, 12, 38, colour);
  Write(graphics, 20, 32, kTextWidth, kTextHeight, kTextColour, fit);
}

struct TableColumn {
  std::string_view name;
  float SystemParams::*value;
};

constexpr std::array<TableColumn, 10> kTableColumns = {{
    {"T", &SystemParams::t},
    {"R1", &SystemParams::r1},
    {"R2", &SystemParams::r2},
    {"I", &SystemParams::iDeg},
    {"E", &SystemParams::e},
    {"W", &SystemParams::wDeg},
    {"L1", &SystemParams::l1},
    {"L2", &SystemParams::l2},
    {"O", &SystemParams::oDeg},
    {"Q", &SystemParams::q},
}};

// The values that differ between the listed runs; with one run, or runs
// that all agree, the period, the radii and the inclination.
[[nodiscard]] std::vector<const TableColumn*> ColumnsShown(const std::vector<ListedRun>& runs) {
  std::vector<const TableColumn*> shown;
  for (const TableColumn& column : kTableColumns) {
    const float first = runs.front().params.*column.value;
    for (const ListedRun& run : runs) {
      const float value = run.params.*column.value;
      if (!(value == first) && !(value != value && first != first)) {
        shown.push_back(&column);
        break;
      }
    }
  }
  if (shown.empty())
    for (std::size_t k = 0; k < 4; ++k) shown.push_back(&kTableColumns[k]);
  return shown;
}

// The run table's cells: the header, then a row for each run (the best fit
// marked), a column for each value shown and the fit last.
struct RunTableCells {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

[[nodiscard]] RunTableCells RunTableCellsOf(const ScreenTexts& texts,
                                            const std::vector<ListedRun>& runs) {
  const std::vector<const TableColumn*> columns = ColumnsShown(runs);
  std::size_t best = runs.size();
  for (std::size_t k = 0; k < runs.size(); ++k)
    if (!std::isnan(runs[k].rms) && (best == runs.size() || runs[k].rms < runs[best].rms)) best = k;
  RunTableCells cells;
  // The first cell holds the run's colour.
  cells.header = {"  " + texts("run-column")};
  cells.rows.resize(runs.size());
  for (std::size_t k = 0; k < runs.size(); ++k)
    cells.rows[k].push_back((k == best ? " >" : "  ") + std::to_string(runs[k].run));
  for (const TableColumn* column : columns) {
    cells.header.emplace_back(
        column->name == std::string_view("SHARE") ? texts("share") : std::string(column->name));
    for (std::size_t k = 0; k < runs.size(); ++k)
      cells.rows[k].push_back(Float(runs[k].params.*column->value));
  }
  cells.header.emplace_back(texts("fit-column"));
  for (std::size_t k = 0; k < runs.size(); ++k)
    cells.rows[k].push_back(RunsFitText(texts, runs[k].rms));
  return cells;
}

void DrawRunTable(Graphics& graphics, const ScreenTexts& texts,
                  const std::vector<ListedRun>& runs) {
  const ScreenRect& box = layout::kRunTable;
  DrawPanelBox(graphics, box);
  const float left = static_cast<float>(box.left) + 4, top = static_cast<float>(box.top) + 3;
  if (runs.empty()) {
    Write(graphics, left, top, kTextWidth, kTextHeight, kTableTextColour, texts("no-runs"));
    return;
  }
  const auto [header, rows] = RunTableCellsOf(texts, runs);
  // The width of each column in characters: its widest text and a gap.
  const float rowHeight = 11;
  float x = left;
  const float rightEdge = static_cast<float>(box.right) - 2;
  for (std::size_t c = 0; c < header.size(); ++c) {
    std::size_t chars = header[c].size();
    for (const auto& row : rows) chars = std::max(chars, row[c].size());
    const float width = static_cast<float>(chars + 2) * kTextWidth;
    // The fit always shows; values that do not fit before it are left out.
    const bool last = c + 1 == header.size();
    if (!last && x + width + 14 * kTextWidth > rightEdge) continue;
    Write(graphics, x, top, kTextWidth, kTextHeight, kTableTextColour, header[c]);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const float y = top + rowHeight * static_cast<float>(k + 1);
      if (c == 0) {
        graphics.ResetViewport();
        graphics.ResetWorldWindow();
        graphics.FillBox(x, y + 1, x + kTextWidth - 2, y + 6, runs[k].colour);
      }
      Write(graphics, x, y, kTextWidth, kTextHeight, kTableTextColour, rows[k][c]);
    }
    x += width;
  }
}

// The names the fit box gives the values, in the order of FitParameter.
constexpr std::array<std::string_view, kFitParameterCount> kFitLineNames = {
    {"R1", "R2", "I", "SHARE", "E", "W", "T0", "T"}};

// A value of the fit box: with its sigma while it is the value the last fit
// found (nothing typed over it since), else as it is.
[[nodiscard]] std::string FitLineValue(const Simulator& sim, std::size_t k, double value) {
  const FitParameter parameter = kFitParameters[k];
  const std::optional<ScreenFit>& fit = sim.observationsScreen.fit;
  if (fit && fit->free.Has(parameter)) {
    const double found = ValueOf(fit->result.values, parameter);
    const double sigma = fit->result.sigma[k];
    const bool same = parameter == FitParameter::kEpoch
                          ? std::fabs(found - value) < 1e-9 * std::fabs(found) + 1e-12
                          : static_cast<float>(found) == static_cast<float>(value);
    if (same)
      return FitValueText(found, sigma) + " +-" +
             (std::isfinite(sigma) ? FitValueText(sigma, sigma) : std::string("?"));
  }
  if (parameter == FitParameter::kEpoch) return Fixed(value, 6);
  return Float(static_cast<float>(value));
}

void DrawFitBox(Graphics& graphics, const Simulator& sim) {
  const ScreenRect& box = layout::kFitBox;
  DrawPanelBox(graphics, box);
  const float left = static_cast<float>(box.left) + 3;
  const std::optional<Challenge>& challenge = sim.observationsScreen.challenge;
  const ScreenTexts& texts = sim.screenTexts;
  std::string title = texts("fit-box");
  if (challenge && challenge->metAtRun)
    title = texts("challenge-met-box", {std::to_string(*challenge->metAtRun)});
  else if (challenge)
    title = texts(challenge->fitAllowed ? "challenge-box" : "challenge-box-no-fit",
                  {Capitals(challenge->name)});
  Write(graphics, left, static_cast<float>(box.top) + 3, kSmallWidth, kSmallHeight,
        kTableTextColour, title);
  const std::optional<FitValues> published =
      challenge && challenge->metAtRun
          ? std::optional(
                FitValuesOf(challenge->published, sim.observed ? sim.observed->epoch_days : 0))
          : std::nullopt;
  const FitParameterSet free = FreeParameters(sim);
  const FitValues values = FitValuesOf(sim.params, sim.observed ? sim.observed->epoch_days : 0);
  for (std::size_t k = 0; k < kFitParameters.size(); ++k) {
    const float y =
        static_cast<float>(layout::kFitLinesTop + layout::kFitLineHeight * static_cast<int>(k));
    const FitParameter parameter = kFitParameters[k];
    const std::string line =
        std::string(free.Has(parameter) ? "* " : "  ") +
        (parameter == FitParameter::kShare ? texts("share") : std::string(kFitLineNames[k]));
    Write(graphics, left, y, kSmallWidth, kSmallHeight, kTableTextColour, line);
    if (published) {
      // The class's value beside the published one, both as typed.
      Write(graphics, left + 8 * kSmallWidth, y, kSmallWidth, kSmallHeight, kTableTextColour,
            parameter == FitParameter::kEpoch
                ? Fixed(ValueOf(values, parameter), 4)
                : Float(static_cast<float>(ValueOf(values, parameter))));
      Write(graphics, left + 21 * kSmallWidth, y, kSmallWidth, kSmallHeight, kTableTextColour,
            parameter == FitParameter::kEpoch
                ? Fixed(ValueOf(*published, parameter), 4)
                : Float(static_cast<float>(ValueOf(*published, parameter))));
      continue;
    }
    Write(graphics, left + 8 * kSmallWidth, y, kSmallWidth, kSmallHeight, kTableTextColour,
          FitLineValue(sim, k, ValueOf(values, parameter)));
  }
}

void DrawKeysLine(Graphics& graphics, const ScreenTexts& texts,
                  const ObservationsScreenState& state) {
  FillRect(graphics, {0, 464, kScreenWidth - 1, kScreenHeight - 1}, kBackground);
  if (state.entry) {
    const ScreenEntry& entry = *state.entry;
    // The whole text typed, its end kept in view.
    std::string typed = entry.typed;
    const std::string lead = entry.label + " = " +
                             (entry.valueText.empty() ? Float(entry.value) : entry.valueText) +
                             "   " + texts("new-value") + " ";
    const std::size_t room = 88 - std::min<std::size_t>(88, lead.size() + 1);
    if (typed.size() > room) typed = typed.substr(typed.size() - room);
    const std::string text = lead + typed;
    Write(graphics, 4, 467, kTextWidth, kTextHeight, kEntryColour, text);
    // The cursor: a line under the next cell (the font has no underscore).
    const float cursor = 4 + kTextWidth * static_cast<float>(text.size());
    graphics.ResetViewport();
    graphics.DrawLine(cursor, 476, cursor + kTextWidth - 2, 476, kEntryColour);
    return;
  }
  if (!state.message.empty()) {
    // Two lines at most, the rest cut.
    constexpr std::size_t kLine = 104;
    const std::string text = Capitals(state.message);
    Write(graphics, 4, 464, kSmallWidth, kSmallHeight, kEntryColour, text.substr(0, kLine));
    if (text.size() > kLine)
      Write(graphics, 4, 472, kSmallWidth, kSmallHeight, kEntryColour,
            text.size() > 2 * kLine ? text.substr(kLine, kLine - 3) + "..." : text.substr(kLine));
    return;
  }
  Write(graphics, 4, 467, kSmallWidth, kSmallHeight, kHintColour, texts("observations-keys"));
}

void DrawNoObservations(Graphics& graphics, const ScreenTexts& texts) {
  const ScreenRect box{36, 46, 633, 343};
  DrawPanelBox(graphics, box);
  const std::array<std::string, 6> lines = {{
      texts("no-observations-1"),
      "",
      texts("no-observations-2"),
      "  " + texts("no-observations-3"),
      "  " + texts("no-observations-4"),
      "  " + texts("no-observations-5"),
  }};
  float y = 70;
  for (const std::string& line : lines) {
    Write(graphics, 60, y, kTextWidth, kTextHeight + 1, kTableTextColour, line);
    y += 16;
  }
}

// The fit of a run with observations at the foot of the runs' light curve,
// where the curves seldom reach (a light near 0), over the fit of the run
// before: in full screen, where no title shows it, the runs' screen says it
// too. The graphics state is left as the run left it.
void WriteFitOnRunsScreen(Graphics& graphics, const ScreenTexts& texts, double rms,
                          PaletteIndex colour) {
  const Graphics::View view = graphics.view();
  const ScreenRect& box = kRunsFitBox;
  FillRect(graphics, box, kPlotBackground);
  // The stroke font reaches a row or two below its cell (the point).
  Write(graphics, static_cast<float>(box.left) + 1, static_cast<float>(box.top) + 1, kSmallWidth,
        kSmallHeight, colour, texts("runs-fit", {RunsFitText(texts, rms)}));
  graphics.RestoreView(view);
}

// After a run with observations: whether it meets the challenge, its fit
// within kChallengeMargin of the published values' fit (the model's at the
// observed times, as a fit measures it), said on the screen once.
void CheckChallenge(Simulator& sim, double rms) {
  std::optional<Challenge>& challenge = sim.observationsScreen.challenge;
  if (!challenge || challenge->metAtRun || !sim.observed || !std::isfinite(rms)) return;
  if (!challenge->publishedRms)
    challenge->publishedRms =
        ModelRms(sim.observed->curve, FitValuesOf(challenge->published, sim.observed->epoch_days));
  if (!(rms <= kChallengeMargin * *challenge->publishedRms)) return;
  challenge->metAtRun = sim.runsStarted;
  sim.observationsScreen.message = sim.screenTexts(
      "challenge-met",
      {std::to_string(sim.runsStarted), FitRmsText(rms), FitRmsText(*challenge->publishedRms)});
}

}  // namespace

ObservationsPanels DrawObservationsScreen(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  Graphics& graphics = state.graphics;
  BlankScreen(graphics);
  const ScreenModel* model = state.model ? &*state.model : nullptr;
  const SystemParams& params = model != nullptr ? model->params : sim.params;
  DrawHeader(graphics, sim, params);
  DrawRunTable(graphics, sim.screenTexts, state.runs);
  DrawFitBox(graphics, sim);
  DrawKeysLine(graphics, sim.screenTexts, state);
  ObservationsPanels panels;
  if (!sim.observed) {
    DrawNoObservations(graphics, sim.screenTexts);
    return panels;
  }
  const ScreenFold fold = MakeFold(sim, params, model);
  panels.folded = !fold.phase.empty();
  panels.fold = CloseUp(layout::kFold, (kFoldFrom + kFoldTo) / 2, kFoldTo - kFoldFrom);
  double width = DipWidth(fold, 0);
  if (!(width > 0)) {
    // Without a model's dip: that of a circular orbit seen edge-on.
    width = (static_cast<double>(params.r1) + params.r2) / kProgramPi;
  }
  width = std::clamp(width * kEclipsesPerCloseUp, kNarrowestCloseUp, kWidestCloseUp);
  if (!std::isfinite(width)) width = kWidestCloseUp;
  double secondaryWidth = DipWidth(fold, fold.secondaryPhase) * kEclipsesPerCloseUp;
  secondaryWidth = std::isfinite(secondaryWidth) && secondaryWidth > 0
                       ? std::clamp(secondaryWidth, kNarrowestCloseUp, kWidestCloseUp)
                       : width;
  panels.primary = CloseUp(layout::kPrimary, 0, width);
  panels.secondary = CloseUp(layout::kSecondary, fold.secondaryPhase, secondaryWidth);
  for (PhasePanel* panel : {&panels.fold, &panels.primary, &panels.secondary})
    FitLight(*panel, fold);
  const PaletteIndex colour = model != nullptr ? model->colour : kTextColour;
  DrawLightAndResiduals(graphics, panels.fold, layout::kFoldResiduals, fold, colour, 2);
  DrawLightAndResiduals(graphics, panels.primary, layout::kPrimaryResiduals, fold, colour, 2);
  DrawLightAndResiduals(graphics, panels.secondary, layout::kSecondaryResiduals, fold, colour,
                        layout::kPrimary.right + 2);
  Write(graphics, static_cast<float>(layout::kPrimary.left) + 3,
        static_cast<float>(layout::kPrimary.top) + 2, kSmallWidth, kSmallHeight, kTableTextColour,
        sim.screenTexts("primary-eclipse"));
  Write(graphics, static_cast<float>(layout::kSecondary.left) + 3,
        static_cast<float>(layout::kSecondary.top) + 2, kSmallWidth, kSmallHeight, kTableTextColour,
        sim.screenTexts("secondary-eclipse"));
  if (!panels.folded)
    Write(graphics, 60, 100, kTextWidth, kTextHeight, kTableTextColour, sim.screenTexts("no-fold"));
  graphics.ResetViewport();
  graphics.ResetWorldWindow();
  return panels;
}

void ShowScreen(Simulator& sim, Screen screen) {
  sim.observationsScreen.shown = screen;
  if (screen == Screen::kObservations) DrawObservationsScreen(sim);
  if (screen == Screen::kAnalysis) DrawAnalysisScreen(sim);
  Platform& platform = sim.platform();
  platform.ShowScreen(sim.shownPixels());
  platform.Present();
}

void ToggleScreen(Simulator& sim) {
  ShowScreen(sim, sim.observationsScreen.shown == Screen::kObservations ? Screen::kRuns
                                                                        : Screen::kObservations);
}

std::optional<double> EnteredEpoch(std::string_view typed) {
  std::string text(typed);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos && text.find('.') > comma) text[comma] = '.';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text = text.substr(start);
  if (text.empty()) return std::nullopt;
  // Digits, one point, a sign and an exponent only: strtod would take
  // hexadecimal, infinities and NaN as well.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void EnterEpoch(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  if (state.shown != Screen::kObservations || !sim.observed) return;
  // The field is the observations screen's own: the runs' screen has no
  // place for it. It shows the whole text in the line of keys.
  Graphics& graphics = state.graphics;
  const FieldBox box{0, 464, kScreenWidth - 1, 15};
  const double before = sim.observed->epoch_days;
  const auto show = [&](const std::string& text) {
    state.entry = ScreenEntry{"T0", 0, Fixed(before, 6), text};
    DrawKeysLine(graphics, sim.screenTexts, state);
    graphics.ResetViewport();
    sim.platform().Present();
  };
  // The line editor's own few characters are drawn over by the whole text
  // before anything is shown.
  const std::string typed =
      EditField(graphics, sim.platform(), box, 4, PaletteIndex::kBlack, PaletteIndex::kBlack, show);
  state.entry.reset();
  state.message.clear();
  const ObservedCurve& curve = sim.observed->curve;
  if (const std::optional<double> epoch = EnteredEpoch(typed)) {
    const EpochScale scale =
        EpochInScaleOf(*epoch, curve, /*btjd=*/false, /*typed=*/true, sim.screenTexts);
    state.message = scale.message;
    if (scale.kind != EpochScale::Kind::kRefused) {
      // Carried to the middle of the data as every epoch is, by the table's
      // period, else by the period entered.
      std::optional<double> period = curve.period_days;
      if (!period && sim.params.t > 0) period = sim.params.t;
      sim.observed->epoch_days = CarriedEpoch(scale.epoch_days, period, curve);
    }
  } else if (!typed.empty()) {
    state.message = sim.screenTexts("no-time", {typed, DaysText(before)});
  }
  ShowScreen(sim, Screen::kObservations);
}

std::optional<FitParameter> FitLineAt(int x, int y) {
  const ScreenRect& box = observations_layout::kFitBox;
  if (x < box.left || x > box.right) return std::nullopt;
  for (std::size_t k = 0; k < kFitParameters.size(); ++k) {
    const int top = observations_layout::kFitLinesTop - 2 +
                    observations_layout::kFitLineHeight * static_cast<int>(k);
    if (y >= top && y < top + observations_layout::kFitLineHeight) return kFitParameters[k];
  }
  return std::nullopt;
}

bool ShowsObservationsOnClick(Simulator& sim, std::int16_t x, std::int16_t y) {
  const ScreenRect& r = kLightCurvePlot;
  if (!sim.observed || x < r.left || x > r.right || y < r.top || y > r.bottom) return false;
  ShowScreen(sim, Screen::kObservations);
  return true;
}

void ClearObservationsRuns(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  state.runs.clear();
  state.model.reset();
  sim.lastRunLight.reset();
  state.entry.reset();
  state.message.clear();
  if (state.shown != Screen::kRuns) ShowScreen(sim, state.shown);
}

void ObservationsRunDrawing::RunStarted(int colour) {
  runs_.RunStarted(colour);
  colour_ = PaletteIndexOf(colour);
  sim_.lastRunLight = RunLight{0, sim_.params, {}};
  ObservationsScreenState& state = sim_.observationsScreen;
  // A run from the analysis screen is watched on the observations screen.
  if (state.shown == Screen::kAnalysis) {
    state.shown = Screen::kObservations;
    sim_.platform().ShowScreen(sim_.shownPixels());
  }
  keeping_ = sim_.observed.has_value();
  if (!keeping_) {
    state.model.reset();
    return;
  }
  state.model = ScreenModel{{}, sim_.params, colour_, false};
  if (state.shown == Screen::kObservations) panels_ = DrawObservationsScreen(sim_);
}

void ObservationsRunDrawing::ObservedFolded(const std::vector<FoldedPoint>& points) {
  runs_.ObservedFolded(points);
}

void ObservationsRunDrawing::StepReached(const Position& pos) {
  runs_.StepReached(pos);
  if (sim_.lastRunLight) sim_.lastRunLight->steps.push_back({pos.tau, pos.light});
  if (!keeping_ || !sim_.observationsScreen.model) return;
  ScreenModel& model = *sim_.observationsScreen.model;
  model.steps.push_back({pos.tau, pos.light});
  if (sim_.observationsScreen.shown != Screen::kObservations || !panels_.folded) return;
  // The newest segment of the curve, in each of the three panels.
  const SystemParams& params = model.params;
  const double period = params.t;
  const double totalLight = static_cast<double>(params.l1) + params.l2;
  const double tau1 = PrimaryMinimumTau(params);
  ScreenFold fold;
  const std::size_t n = model.steps.size();
  for (std::size_t k = n >= 2 ? n - 2 : 0; k < n; ++k) {
    fold.modelPhase.push_back(PhaseOf(model.steps[k].x, tau1, period));
    fold.modelLight.push_back(model.steps[k].y / totalLight);
  }
  Graphics& graphics = sim_.observationsScreen.graphics;
  for (const PhasePanel* panel : {&panels_.fold, &panels_.primary, &panels_.secondary})
    DrawModel(graphics, *panel, fold, model.colour);
  graphics.ResetViewport();
}

void ObservationsRunDrawing::RunEnded() {
  if (sim_.lastRunLight) sim_.lastRunLight->run = sim_.runsStarted;
  if (keeping_ && sim_.lastFit && sim_.lastFit->run == sim_.runsStarted)
    WriteFitOnRunsScreen(sim_.graphics, sim_.screenTexts, sim_.lastFit->rms, colour_);
  ObservationsScreenState& state = sim_.observationsScreen;
  SystemParams params = state.model ? state.model->params : sim_.params;
  if (state.model) state.model->complete = true;
  double rms = std::numeric_limits<double>::quiet_NaN();
  if (keeping_ && sim_.lastFit && sim_.lastFit->run == sim_.runsStarted) rms = sim_.lastFit->rms;
  state.runs.push_back({sim_.runsStarted, colour_, params, rms});
  if (keeping_) CheckChallenge(sim_, rms);
  if (state.runs.size() > kListedRuns)
    state.runs.erase(state.runs.begin(), state.runs.begin() + static_cast<std::ptrdiff_t>(
                                                                  state.runs.size() - kListedRuns));
  if (state.shown == Screen::kObservations) ShowScreen(sim_, Screen::kObservations);
}

void ShowScreenEntry(Simulator& sim, const std::string& label, float value,
                     const std::string& typed) {
  ObservationsScreenState& state = sim.observationsScreen;
  if (state.shown != Screen::kObservations) return;
  state.entry = ScreenEntry{label, value, "", typed};
  DrawKeysLine(state.graphics, sim.screenTexts, state);
  state.graphics.ResetViewport();
  sim.platform().Present();
}

void EndScreenEntry(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  if (!state.entry) return;
  state.entry.reset();
  if (state.shown == Screen::kObservations) ShowScreen(sim, Screen::kObservations);
}

}  // namespace ebsim
