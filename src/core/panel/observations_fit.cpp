/*
 * Fits the free values of the light model to the loaded observations and feeds the outcome back as
 * if it had been typed. While the fit works, a callback redraws the observations screen with the
 * best model so far and looks for Esc. The run's parameters are not written here: found values are
 * queued as entry keys followed by a palette key, so the ordinary panel code takes them in and
 * starts a run. The epoch is written into the observations directly. The choice of free values is
 * kept in the observations screen's state, set by a typed list or by clicks.
 */
#include "core/panel/observations_fit.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/numbers/float_text.h"
#include "core/panel/edit_field.h"
#include "core/panel/observations_screen.h"
#include "core/panel/panel_controls.h"
#include "core/simulation/fit_text.h"
#include "core/simulation/observed_fold.h"

namespace ebsim {

namespace {

// The model of the light drawn while a fit runs: this many steps over a period.
constexpr int kProgressSteps = 2000;

[[nodiscard]] std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The run's parameters with the values of a fit in place of theirs, the
// angles in radians as the angle rule makes them.
[[nodiscard]] SystemParams ParamsWith(const SystemParams& params, const FitValues& values) {
  SystemParams p = params;
  p.r1 = static_cast<float>(values.r1);
  p.r2 = static_cast<float>(values.r2);
  p.iDeg = static_cast<float>(values.iDeg);
  p.wDeg = static_cast<float>(values.wDeg);
  p.e = static_cast<float>(values.e);
  p.t = static_cast<float>(values.period);
  p.l2 = static_cast<float>(values.totalLight * values.share);
  // l1 is what remains after l2 has been rounded to float, so the two still add up to the total: a
  // total of 2 with a share of 0.25 gives l2 = 0.5 and l1 = 1.5.
  p.l1 = static_cast<float>(values.totalLight - static_cast<double>(p.l2));
  // Comes after iDeg and wDeg are set, since the radians are made from them.
  ApplyAngleRule(p);
  return p;
}

// The light of `values` over one period as the steps of a run: (time since
// periastron, light), the light in the units of l1 + l2.
[[nodiscard]] std::vector<Point> ModelSteps(const FitValues& values) {
  std::vector<Point> steps;
  const LightModel model(values);
  // The negated comparison also turns away a period that is NaN; the result is then empty.
  if (!model.valid() || !(values.period > 0)) return steps;
  const double tau1 = PrimaryMinimumTauInDouble(values);
  steps.reserve(kProgressSteps);
  for (int k = 0; k < kProgressSteps; ++k) {
    const double tau = values.period * k / kProgressSteps;
    // The epoch is the time of a primary minimum and tau1 the same minimum counted from
    // periastron, so at tau = tau1 the model is asked for the epoch itself.
    const double light = model.At(values.epoch + tau - tau1) * values.totalLight;
    steps.push_back({static_cast<float>(tau), static_cast<float>(light)});
  }
  return steps;
}

// The palette index of the palette button after the one of the last run.
[[nodiscard]] std::string NextColourKey(float colour) {
  // After the last button the choice wraps round to the first. A colour that matches no button
  // gives the first one too.
  for (std::size_t k = 0; k < kPaletteControls.size(); ++k)
    if (StoredColour(kPaletteControls[k]->choice.colour) == colour)
      return std::string(kPaletteControls[(k + 1) % kPaletteControls.size()]->key);
  return std::string(kPaletteControls.front()->key);
}

[[nodiscard]] std::string EndingText(const ScreenTexts& texts, const FitResult& result) {
  const std::string iterations = std::to_string(result.iterations);
  switch (result.ending) {
    case FitEnding::kConverged:
      return texts("fit-converged", {iterations});
    case FitEnding::kIterationLimit:
      return texts("fit-limit", {std::to_string(kFitIterationLimit)});
    case FitEnding::kStoppedByCallback:
      return texts("fit-stopped", {iterations});
    case FitEnding::kCannotImprove:
      return texts("fit-cannot-improve", {iterations});
    case FitEnding::kAtBound:
      return texts("fit-at-bound",
                   {iterations, result.atBound ? std::string(FitParameterName(*result.atBound))
                                               : texts("a-value")});
    case FitEnding::kNoObservations:
      return texts("fit-no-observations");
    case FitEnding::kNothingFree:
      return texts("fit-nothing-free");
    case FitEnding::kNoEclipse:
      return texts("fit-no-eclipse");
  }
  return "";
}

// Whether a fit ended with values to keep.
[[nodiscard]] bool Found(FitEnding ending) {
  // A fit stopped with Esc or by its iteration limit counts as well, so its values are queued like
  // those of a converged one.
  return ending == FitEnding::kConverged || ending == FitEnding::kIterationLimit ||
         ending == FitEnding::kStoppedByCallback || ending == FitEnding::kCannotImprove ||
         ending == FitEnding::kAtBound;
}

[[nodiscard]] std::string Summary(const ScreenTexts& texts, const ScreenFit& fit) {
  const FitResult& result = fit.result;
  std::string text = EndingText(texts, result);
  if (!Found(result.ending)) return text;
  text += ": " + texts("fit-rms", {FitRmsText(result.rms)});
  if (result.strongestCorrelation) {
    char coefficient[32];
    std::snprintf(coefficient, sizeof coefficient, "%.2f",
                  result.strongestCorrelation->coefficient);
    text += "; " + texts("fit-correlate",
                         {FitParameterName(result.strongestCorrelation->first),
                          FitParameterName(result.strongestCorrelation->second), coefficient});
  }
  return text + "; " + texts("fit-sigmas");
}

}  // namespace

void TypeValue(std::vector<std::string>& keys, char entryKey, double value) {
  keys.emplace_back(1, entryKey);
  // One key per character, as the entry field reads them, with the Enter that ends the entry
  // behind them. The value is narrowed to float first because the run's parameters are floats.
  for (char c : ShortestFloatText(static_cast<float>(value))) keys.emplace_back(1, c);
  keys.emplace_back("\r");
}

std::optional<FitParameterSet> ParseFitParameters(std::string_view text, std::string& error,
                                                  const ScreenTexts& texts) {
  FitParameterSet set;
  bool any = false;
  for (;;) {
    const std::size_t comma = text.find(',');
    // With no comma left, substr takes the rest of the text. An empty name, as after a trailing
    // comma, matches no parameter and is refused below.
    const std::string_view name = Trimmed(text.substr(0, comma));
    bool known = false;
    for (FitParameter parameter : kFitParameters) {
      if (name != FitParameterName(parameter)) continue;
      if (set.Has(parameter)) {
        error = texts("named-twice", {name});
        return std::nullopt;
      }
      set.Add(parameter);
      known = any = true;
    }
    if (!known) {
      error = texts("not-free-value", {name});
      return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (!any) {
    error = texts("none-named");
    return std::nullopt;
  }
  return set;
}

std::string FitParametersText(FitParameterSet set) {
  std::string text;
  // The order is that of kFitParameters, whatever order the values were added in, so equal sets
  // give equal texts.
  for (FitParameter parameter : kFitParameters)
    if (set.Has(parameter))
      text += (text.empty() ? "" : ",") + std::string(FitParameterName(parameter));
  return text;
}

std::string FitValueText(double value, double sigma) {
  char text[64];
  if (!std::isfinite(value)) return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
  // A sigma that is zero, negative, NaN or infinite fixes no last place, so seven significant
  // digits are shown instead.
  if (!(sigma > 0) || !std::isfinite(sigma)) {
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
  }
  // Two significant digits of the sigma fix the last place shown.
  const int place = static_cast<int>(std::floor(std::log10(sigma))) - 1;
  // A sigma of 0.0123 has a log10 of about -1.9, floored to -2, so place is -3 and 0.45678 is
  // shown as 0.457. A sigma of 340 gives place 1 and no decimals; digits before the point are not
  // rounded away.
  const int decimals = place < 0 ? std::min(-place, 15) : 0;
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string FittedLogLine(const ScreenFit& fit) {
  const FitResult& result = fit.result;
  std::string line = "fitted " + std::to_string(fit.run);
  for (std::size_t k = 0; k < kFitParameters.size(); ++k) {
    const FitParameter parameter = kFitParameters[k];
    if (!fit.free.Has(parameter)) continue;
    const double sigma = result.sigma[k];
    // The sigma is formatted with itself as its sigma, which gives it the same number of decimals
    // as the value.
    line += std::string(" ") + FitParameterName(parameter) + "=" +
            FitValueText(ValueOf(result.values, parameter), sigma) + "+-" +
            (std::isfinite(sigma) ? FitValueText(sigma, sigma) : std::string("nan"));
  }
  return line + " rms=" + FitRmsText(result.rms) + " points=" + std::to_string(result.points) +
         " iterations=" + std::to_string(result.iterations);
}

FitParameterSet FreeParameters(const Simulator& sim) {
  const ObservationsScreenState& state = sim.observationsScreen;
  // A set the user chose stands, even an empty one; without one the defaults are worked out afresh
  // from the present values.
  if (state.fitFree) return *state.fitFree;
  return DefaultFreeParameters(
      FitValuesOf(sim.params, sim.observed ? sim.observed->epoch_days : 0));
}

namespace {

// The name of the screens' text that says why the session allows no fit now,
// or null when it does.
[[nodiscard]] const char* WhyNoFit(const Simulator& sim) {
  if (!sim.observed) return "fit-without-observations";
  const ObservationsScreenState& state = sim.observationsScreen;
  if (state.challenge && !state.challenge->fitAllowed) return "fit-in-challenge";
  return nullptr;
}

}  // namespace

void FitObservations(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  state.entry.reset();
  state.message.clear();
  if (const char* refusal = WhyNoFit(sim)) {
    state.message = sim.screenTexts(refusal);
    ShowScreen(sim, Screen::kObservations);
    return;
  }
  ObservedLight& observed = *sim.observed;
  // Taken before the fit because the callback overwrites the epoch of the observations;
  // start.epoch is put back when nothing is found.
  const FitValues start = FitValuesOf(sim.params, observed.epoch_days);
  const FitParameterSet free = FreeParameters(sim);
  const std::string colourKey = NextColourKey(sim.params.colour);
  const PaletteIndex colour = ControlOfKey(colourKey).choice.colour;
  Platform& platform = sim.platform();
  std::vector<std::string> typedMeanwhile;
  state.shown = Screen::kObservations;
  platform.ShowScreen(sim.shownPixels());
  const FitCallback progress = [&](const FitProgress& step) {
    // The model of the best values so far, drawn with its residuals.
    observed.epoch_days = step.values.epoch;
    state.model =
        ScreenModel{ModelSteps(step.values), ParamsWith(sim.params, step.values), colour, true};
    state.message = sim.screenTexts(
        "fitting", {FitParametersText(free), std::to_string(step.iteration), FitRmsText(step.rms)});
    DrawObservationsScreen(sim);
    platform.WorkShown();
    // Esc ends the fit and leaves the keys behind it in the platform's queue. Others are set aside
    // in order, to be carried out after the fit's own keys.
    for (std::string key = platform.PollKey(); !key.empty(); key = platform.PollKey()) {
      if (key == kEscapeKey) return false;
      typedMeanwhile.push_back(std::move(key));
    }
    return true;
  };
  // The number is that of the run the queued palette key is to start, hence one more than the runs
  // started so far.
  ScreenFit fit{FitLight(observed.curve, start, free, progress), free, sim.runsStarted + 1};
  const bool found = Found(fit.result.ending);
  observed.epoch_days = found ? fit.result.values.epoch : start.epoch;
  state.message = Summary(sim.screenTexts, fit);
  state.model.reset();
  std::vector<std::string> keys;
  if (found) {
    const FitValues& v = fit.result.values;
    if (free.Has(FitParameter::kR1)) TypeValue(keys, 'R', v.r1);
    if (free.Has(FitParameter::kR2)) TypeValue(keys, 'r', v.r2);
    // The share is typed as the two lights it stands for, so both change together.
    if (free.Has(FitParameter::kShare)) {
      const SystemParams p = ParamsWith(sim.params, v);
      TypeValue(keys, 'L', p.l1);
      TypeValue(keys, 'l', p.l2);
    }
    if (free.Has(FitParameter::kPeriod)) TypeValue(keys, 't', v.period);
    if (free.Has(FitParameter::kE)) TypeValue(keys, 'e', v.e);
    if (free.Has(FitParameter::kW)) TypeValue(keys, 'w', v.wDeg);
    if (free.Has(FitParameter::kI)) TypeValue(keys, 'i', v.iDeg);
    // Must come after the values, because choosing a colour starts the run that is to use them.
    keys.push_back(colourKey);
    state.fit = fit;
    platform.FitEnded(FittedLogLine(fit), Summary(sim.screenTexts, fit));
  } else {
    platform.FitEnded("", Summary(sim.screenTexts, fit));
  }
  for (std::string& key : typedMeanwhile) keys.push_back(std::move(key));
  // The fit's values and colour go first, then the keys typed during the fit, then what was
  // already typed ahead.
  sim.typedAhead.insert(sim.typedAhead.begin(), keys.begin(), keys.end());
  DrawObservationsScreen(sim);
  platform.Present();
}

void EnterFreeParameters(Simulator& sim) {
  ObservationsScreenState& state = sim.observationsScreen;
  if (state.shown != Screen::kObservations) return;
  Graphics& graphics = state.graphics;
  const FieldBox box{0, 464, kScreenWidth - 1, 15};
  const std::string before = FitParametersText(FreeParameters(sim));
  state.message.clear();
  // The editor below draws black on black; the user reads the text from this repainted entry line
  // instead.
  const auto show = [&](const std::string& text) {
    state.entry = ScreenEntry{sim.screenTexts("free-label"), 0, before, text};
    DrawObservationsScreen(sim);
    sim.platform().Present();
  };
  const std::string typed =
      EditField(graphics, sim.platform(), box, 4, PaletteIndex::kBlack, PaletteIndex::kBlack, show);
  state.entry.reset();
  std::string error;
  // Enter on an empty field keeps the choice without a message; a text that cannot be read keeps
  // it too, but the message says why.
  if (const std::optional<FitParameterSet> set = ParseFitParameters(typed, error, sim.screenTexts))
    state.fitFree = *set;
  else if (!typed.empty())
    state.message = sim.screenTexts("fit-frees", {error, before});
  ShowScreen(sim, Screen::kObservations);
}

bool ToggleFreeParameterAt(Simulator& sim, int x, int y) {
  const std::optional<FitParameter> parameter = FitLineAt(x, y);
  if (!parameter) return false;
  // Starts from the set in force, so the first click turns the defaults into a choice of the
  // user's own.
  FitParameterSet set = FreeParameters(sim);
  if (set.Has(*parameter))
    set.Remove(*parameter);
  else
    set.Add(*parameter);
  sim.observationsScreen.fitFree = set;
  ShowScreen(sim, Screen::kObservations);
  return true;
}

}  // namespace ebsim
