/*
 * Chooses which light curves the listen key plays and hands them to the platform in playing order.
 * Whether a press starts or stops is decided by asking the platform if something still sounds, so
 * no state is kept here.
 */
#include "core/panel/listen.h"

#include <utility>

#include "core/simulation/heard_light.h"
#include "core/simulation/observed_fold.h"

namespace ebsim {
namespace {

// The fold of the observations screen starts a fifth of a period before the
// primary minimum.
constexpr double kObservationsFrom = -0.2;

[[nodiscard]] double ObservationsStart(const SystemParams& params) {
  // With a period of 10 the start lies 2 before the primary minimum.
  return PrimaryMinimumTau(params) + kObservationsFrom * static_cast<double>(params.t);
}

}  // namespace

Hearing HearingOf(const Simulator& sim) {
  Hearing hearing;
  const std::optional<RunLight>& run = sim.lastRunLight;
  if (sim.observationsScreen.shown == Screen::kObservations && sim.observed) {
    const SystemParams& params = run ? run->params : sim.params;
    // The observations and the model share this start and this full light, so the two can be
    // compared by ear.
    const double from = ObservationsStart(params);
    const double full = HeardFullLight(params);
    HeardPart observed{
        HeardPart::Kind::kObservations, 0, sim.observed->curve.name,
        HeardObservations(FoldObserved(*sim.observed, params), params.t, full, from)};
    if (!observed.tones.empty()) hearing.parts.push_back(std::move(observed));
    if (run) {
      HeardPart model{HeardPart::Kind::kModel, run->run, "",
                      HeardModel(run->steps, run->params.t, full, from)};
      if (!model.tones.empty()) hearing.parts.push_back(std::move(model));
    }
  } else if (run) {
    HeardPart curve{HeardPart::Kind::kRun, run->run, "",
                    HeardModel(run->steps, run->params.t, HeardFullLight(run->params), 0)};
    if (!curve.tones.empty()) hearing.parts.push_back(std::move(curve));
  }
  // Parts without tones were left out above; if none remains, the platform is still called, with
  // kNoCurve.
  if (hearing.parts.empty()) hearing.kind = Hearing::Kind::kNoCurve;
  return hearing;
}

void ListenToLightCurve(Simulator& sim) {
  Platform& platform = sim.platform();
  if (platform.HearingPlays()) {
    platform.Hear({Hearing::Kind::kStop, {}});
    return;
  }
  platform.Hear(HearingOf(sim));
}

}  // namespace ebsim
