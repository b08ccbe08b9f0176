#pragma once

#include <string>

#include "core/platform.h"
#include "core/simulation/screen_texts.h"

namespace ebsim {

// A fit's RMS in 4 significant digits ("0.004215", "1.5e-07"), "nan" when
// there is none.
[[nodiscard]] std::string FitRmsText(double rms);

// How a fit is told in the window's title and the page: "CM Dra · run 3 ·
// fit 0.0123 of l1+l2" (UTF-8); "CM Dra · run 3 · no fit" for a run that
// gives none; in the words of `texts`.
[[nodiscard]] std::string RunFitText(const RunFit& fit, const ScreenTexts& texts);

// The log's line of a fit: "fit RUN RMS POINTS".
[[nodiscard]] std::string FitLogLine(const RunFit& fit);

}  // namespace ebsim
