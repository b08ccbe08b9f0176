#include "core/simulation/fit_text.h"

#include <cmath>
#include <cstdio>

namespace ebsim {

std::string FitRmsText(double rms) {
  if (std::isnan(rms)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", rms);
  return text;
}

std::string RunFitText(const RunFit& fit, const ScreenTexts& texts) {
  const std::string lead =
      fit.name + " \u00b7 " + texts("told-run", {std::to_string(fit.run)}) + " \u00b7 ";
  if (std::isnan(fit.rms)) return lead + texts("told-no-fit");
  return lead + texts("told-fit", {FitRmsText(fit.rms)});
}

std::string FitLogLine(const RunFit& fit) {
  return "fit " + std::to_string(fit.run) + " " + FitRmsText(fit.rms) + " " +
         std::to_string(fit.points);
}

}  // namespace ebsim
