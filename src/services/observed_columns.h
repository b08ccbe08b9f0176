#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ebsim {

// The columns of a light curve a reader is told to take instead of those it
// would choose itself: each by its name (compared in any case) or, written
// in digits only, by its number counting from 1. An empty one is chosen as
// without a choice: the error column then is the one that goes with the
// flux column, where there is one.
struct ObservedColumns {
  std::string time;
  std::string flux;
  std::string error;

  [[nodiscard]] bool empty() const { return time.empty() && flux.empty() && error.empty(); }
};

// How a message tells how the columns are chosen.
inline constexpr std::string_view kChooseColumnsHint =
    "choose them with --columns TIME,FLUX[,ERROR] (names or numbers from 1)";

// The columns of a text "TIME,FLUX" or "TIME,FLUX,ERROR" (as --columns takes
// it): each part trimmed of blanks, none empty, a number not 0 nor beyond
// 100000, no column named twice. None when the text is not such a list.
[[nodiscard]] std::optional<ObservedColumns> ParseObservedColumns(std::string_view text);

// Whether a column choice is a number rather than a name: digits only.
[[nodiscard]] bool IsColumnNumber(std::string_view column);

}  // namespace ebsim
