#pragma once

#include <string>

#include "core/simulation/observed_curve.h"
#include "core/simulation/screen_texts.h"

namespace ebsim {

// The offset of BTJD, the time scale of TESS: BTJD = BJD - 2457000.
inline constexpr double kBtjdOffsetDays = 2457000;

// A given epoch in the time scale of a curve's times: used as given,
// converted (and told), or refused (and why).
struct EpochScale {
  enum class Kind { kAsGiven, kConverted, kRefused };
  Kind kind = Kind::kAsGiven;
  double epoch_days = 0;
  std::string message;  // the note of a conversion, the reason of a refusal, else ""
};

// `epoch` in the time scale of `curve`'s times. A time above 2e6 is a full
// Julian date, one below 1e5 a truncated one. A full date for a curve in
// BTJD (its time_scale, or `btjd`: a shipped table whose reader leaves it
// unnamed) is converted; a full date for truncated times of another or no
// scale, or a truncated epoch for times that are full dates, cannot be
// converted and is refused, naming both. `typed`: the epoch was typed (the
// messages say "the epoch"), else it is the table's own. Anything else, a
// curve without times and an epoch that is no finite number among it, is
// used as given. The messages are in the words of `texts`.
[[nodiscard]] EpochScale EpochInScaleOf(double epoch, const ObservedCurve& curve, bool btjd,
                                        bool typed, const ScreenTexts& texts = ScreenTexts());

// A time for a message: to a millionth of a day, without trailing zeros.
[[nodiscard]] std::string DaysText(double days);

}  // namespace ebsim
