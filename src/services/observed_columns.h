#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ebsim {

// The columns of a light curve a reader is told to take instead of those it
// would choose itself: each by its name (compared in any case) or, written
// in digits only, by its number counting from 1. An empty one is chosen as
// without a choice: the error column then is the one that goes with the
// flux column, where there is one; `without_error` takes no error column at
// all, not even that one.
struct ObservedColumns {
  std::string time;
  std::string flux;
  std::string error;
  bool without_error = false;

  [[nodiscard]] bool empty() const {
    return time.empty() && flux.empty() && error.empty() && !without_error;
  }
};

// What a light curve's file offers to be chosen from (ObservedFileColumns):
// its columns in order (the names of a table's header, of a table without
// one "1", "2", ...; of a FITS file's table its TTYPEs), the bands of a band
// column in order of first sight (none without one), and what the reader
// takes without a choice: the columns, each by its number from 1 ("" where
// it finds none that may be it), and the band ("" without bands).
struct ObservedColumnChoice {
  std::vector<std::string> columns;
  std::vector<std::string> bands;
  ObservedColumns chosen;
  std::string band;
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
