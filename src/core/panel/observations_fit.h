#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/light_fit.h"
#include "core/simulation/screen_texts.h"
#include "core/simulation/simulator.h"

namespace ebsim {

// The key that fits the run's values to the observations; the seed gives
// it no meaning.
inline constexpr std::string_view kFitKey = "f";
// The key that types, on the observations screen, which values a fit frees.
inline constexpr std::string_view kFreeKey = "F";
inline constexpr std::string_view kEscapeKey = "\x1b";

// Appends the keys that enter `value` as a person types it: the entry key,
// the float's shortest text, Enter.
void TypeValue(std::vector<std::string>& keys, char entryKey, double value);

// A list of parameters as --fit and the F key take it: names of
// FitParameterName (r1, r2, i, l2, e, w, epoch, t) separated by commas, any
// order, each once; blanks around a name are left out. Nothing for an empty
// list, an unknown name or a name given twice, with `error` saying which in
// the words of `texts`.
[[nodiscard]] std::optional<FitParameterSet> ParseFitParameters(
    std::string_view text, std::string& error, const ScreenTexts& texts = ScreenTexts());

// The names of a set, in the order of FitParameter: "r1,r2,i".
[[nodiscard]] std::string FitParametersText(FitParameterSet set);

// A value as a fit gives it: rounded to the place of the second significant
// digit of its sigma ("0.06712" for 0.067123 +- 0.00012); to 7 significant
// digits when the sigma is no number.
[[nodiscard]] std::string FitValueText(double value, double sigma);

// The log's line of a fit: "fitted RUN NAME=VALUE+-SIGMA ... rms=RMS
// points=N iterations=K", the free values in the order of FitParameter.
[[nodiscard]] std::string FittedLogLine(const ScreenFit& fit);

// The fit key: a least-squares fit of the observations from the values as
// they are, on the observations screen (shown for it), the model and the
// RMS drawn at each iteration; Esc stops it with the best values so far.
// The values found are typed as an entry types them, then a run in the
// next colour draws them on both screens. Without observations, with every
// value fixed or a model without an eclipse, the values stay and the screen
// says why.
void FitObservations(Simulator& sim);

// The free key on the observations screen: the list of the values a fit
// frees, typed in full in the line of keys (ParseFitParameters); a list
// that cannot be read keeps the one before, and the screen says why.
void EnterFreeParameters(Simulator& sim);

// The values a fit frees now: those chosen, else the default ones of the
// values as they are.
[[nodiscard]] FitParameterSet FreeParameters(const Simulator& sim);

// A click on the observations screen's list of fit values: the value's
// line frees it or fixes it. Returns whether the click hit a line.
bool ToggleFreeParameterAt(Simulator& sim, int x, int y);

}  // namespace ebsim
