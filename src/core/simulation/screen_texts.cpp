#include "core/simulation/screen_texts.h"

#include <stdexcept>

namespace ebsim {

const std::vector<std::pair<std::string_view, std::string_view>>& ScreenTexts::English() {
  static const std::vector<std::pair<std::string_view, std::string_view>> kEnglish = {
      // Both screens of the observations.
      {"days", "days"},
      // The observations screen.
      {"observations-back", "V RUNS"},
      {"observations-title", "OBSERVATIONS"},
      {"band", "{1} BAND"},
      {"points", "{1} POINTS"},
      {"time-in", "TIME IN {1}"},
      {"folded", "FOLDED ON P = {1}  T0 = {2} = PHASE 0, THE PRIMARY MINIMUM"},
      {"run-drawing", "A RUN IS DRAWING"},
      {"run-fit", "RUN {1}: FIT {2} OF L1+L2 = RMS OF OBSERVED - MODEL"},
      {"no-run", "NO RUN YET: PRESS A COLOUR, 1 TO 8"},
      {"no-fit", "NO FIT"},
      {"no-runs", "RUNS SINCE THE LAST CLEAR: NONE YET"},
      {"run-column", "RUN"},
      {"fit-column", "FIT OF L1+L2"},
      {"share", "SHARE"},
      {"fit-box", "F: FIT    * FREE, TAP TO CHANGE"},
      {"challenge-met-box", "MET AT RUN {1}   YOURS   PUBLISHED"},
      {"challenge-box", "{1}: REACH THE PUBLISHED FIT"},
      {"challenge-box-no-fit", "{1}: REACH THE PUBLISHED FIT, NO F"},
      {"new-value", "NEW:"},
      {"observations-keys",
       "V: RUNS SCREEN   1 TO 8: RUN   R R L L T W I O E Q: VALUES   C: CLEAR   A: HELP   S: END"},
      // Written in small letters, drawn in capitals; the last three indented.
      {"no-observations-1", "No observations are loaded."},
      {"no-observations-2", "To load a measured light curve:"},
      {"no-observations-3", "start with --observed file, or --preset cm-dra --observed,"},
      {"no-observations-4", "or drop a file on the window,"},
      {"no-observations-5", "or, in the page, press Load observations or a star."},
      {"runs-fit", "FIT {1}"},
      {"challenge-met",
       "challenge met in {1} runs: fit {2}, the published values fit {3}; they stand beside "
       "yours"},
      {"primary-eclipse", "PRIMARY ECLIPSE"},
      {"secondary-eclipse", "SECONDARY ECLIPSE"},
      {"no-fold", "NO PERIOD TO FOLD ON: ENTER A PERIOD T ABOVE 0"},
      {"no-time", "'{1}' is no time; the epoch stays {2}"},
      // An epoch typed on the observations screen (T) in another time scale.
      {"typed-epoch", "the epoch {1}"},
      {"times-span", "the times of {1} run from {2} to {3}"},
      {"unnamed-scale", "a scale the file does not name"},
      {"epoch-converted",
       "{1} is a Julian date: taken as {2} in BTJD (BJD - 2457000), the scale of {3}"},
      {"epoch-other-scale",
       "{1} is a Julian date, but {2} ({3}) and how far that scale is from Julian dates is not "
       "known; give the epoch in it"},
      {"epoch-not-full",
       "{1} is not a full Julian date, but {2} ({3}); give the epoch as a full date like them"},
      // The analysis screen.
      {"analysis-back", "V OBS"},
      {"analysis-title", "{1}   period and minima   {2} points   time in {3}"},
      {"too-short", "no period to search: too few points or too short a span"},
      {"candidates", "candidates: tap to take, P takes the best"},
      {"no-whole-eclipse", "no eclipse is covered on both sides of its minimum"},
      {"minima-hint", "m times every eclipse for the period t and the epoch of the fold"},
      {"o-minus-c",
       "o - c in minutes against the cycle from {1} to {2}:  filled: primary   open: secondary   "
       "line: the fit"},
      {"search-hint", "p searches the period"},
      {"best-peak", "best peak {1} d, its double {2} d: {3}"},
      {"double-differs", "the fold on the double shows two different eclipses"},
      {"double-agrees", "the halves of the double agree, the peak is the period"},
      {"stopped", "stopped"},
      {"no-period-found", "the search found no period"},
      {"minima-for", "m times the minima for t = {1}"},
      {"ephemeris", "primaries: t0 = {1} +- {2}, p = {3} +- {4} from {5} minima"},
      {"few-primaries", "{1} minima timed; too few primaries for an ephemeris"},
      {"analysis-keys",
       "P: take the best period   p: search   m: minima   v: observations   1 to 8: run"},
      {"search-observations", "p searches the observations for their period"},
      {"search-without-observations", "no period search: load observations first"},
      {"searching", "searching the period: {1} %; Esc stops"},
      {"search-stopped", "the search was stopped; its candidates so far"},
      {"minima-without-observations", "no minima: load observations first"},
      {"minima-without-period", "no minima: the period t must be above 0"},
      // The fit.
      {"fit-converged", "the fit converged after {1} iterations"},
      {"fit-limit", "the fit stopped at its limit of {1} iterations"},
      {"fit-stopped", "the fit was stopped after {1} iterations; the best values so far are kept"},
      {"fit-cannot-improve", "the fit cannot improve on these values after {1} iterations"},
      {"fit-at-bound", "the fit converged after {1} iterations with {2} at its bound"},
      {"a-value", "a value"},
      {"fit-no-observations", "no fit: no observations to fit"},
      {"fit-nothing-free", "no fit: every value is fixed (F frees them)"},
      {"fit-no-eclipse", "no fit: the model of these values has no eclipse where the points are"},
      {"fit-rms", "rms {1}"},
      {"fit-correlate", "{1} and {2} correlate {3}"},
      {"fit-sigmas", "sigmas assume independent noise"},
      {"fit-without-observations", "no fit: load observations first"},
      {"fit-in-challenge", "no fit: in this challenge the values are yours to find"},
      {"fitting", "fitting {1}: iteration {2}, rms {3}; Esc stops"},
      {"free-label", "FREE"},
      {"named-twice", "'{1}' is named twice"},
      {"not-free-value", "'{1}' is no value a fit frees (r1, r2, i, l2, e, w, epoch, t)"},
      {"none-named", "no value is named"},
      {"fit-frees", "{1}; the fit frees {2}"},
      // The window's title and the page: "CM Dra · run 3 · fit 0.0123 of l1+l2".
      {"told-run", "run {1}"},
      {"told-fit", "fit {1} of l1+l2"},
      {"told-no-fit", "no fit"},
      {"observations-loaded", "observations: {1}, {2}; press a colour to run"},
      {"one-point", "1 point"},
      {"points-loaded", "{1} points"},
      {"picture-saved", "saved {1}"},
      {"picture-not-saved", "cannot save the picture"},
      // The window's title while a light curve is heard.
      {"heard-run", "the light curve of run {1}"},
      {"heard-observations", "the observations of {1}"},
      {"heard-model", "the model of run {1}"},
      {"heard-then", "{1}, then {2}"},
      {"hearing", "hearing {1}, one period in 4 s (h stops)"},
      {"nothing-to-hear", "no light curve to hear yet: run one with 1 to 8, then h"},
  };
  return kEnglish;
}

ScreenTexts::ScreenTexts() {
  for (const auto& [name, text] : English()) texts_.emplace(name, text);
}

std::string ScreenTexts::operator()(std::string_view name,
                                    std::initializer_list<std::string_view> values) const {
  const auto found = texts_.find(name);
  if (found == texts_.end()) throw std::logic_error("no screen text " + std::string(name));
  const std::string& pattern = found->second;
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    const char c = pattern[k];
    if (c == '{' && k + 2 < pattern.size() && pattern[k + 1] >= '1' && pattern[k + 1] <= '9' &&
        pattern[k + 2] == '}') {
      const std::size_t index = static_cast<std::size_t>(pattern[k + 1] - '1');
      if (index < values.size()) {
        text += *(values.begin() + index);
        k += 2;
        continue;
      }
    }
    text.push_back(c);
  }
  return text;
}

bool ScreenTexts::Set(std::string_view name, std::string text) {
  const auto found = texts_.find(name);
  if (found == texts_.end()) return false;
  found->second = std::move(text);
  return true;
}

}  // namespace ebsim
