#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_error.h"

namespace ebsim {

// The points of a light curve as a reader of one kind of file finds them,
// before they become an ObservedCurve: each time and flux finite, in the
// order of the file, the flux in the file's own units.
struct ObservedRows {
  std::vector<double> time_days;
  std::vector<double> flux;
  // The uncertainty of each flux, in its units, each finite and not
  // negative; empty when the file gives none for some row.
  std::vector<double> flux_error;
  std::string time_scale;  // as ObservedCurve::time_scale
  std::string band;        // as ObservedCurve::band
  std::string name;        // what the file calls the star; empty when it says nothing
  std::optional<double> epoch_days;
  std::optional<double> period_days;
  // What the reader tells the user of what it left out or chose instead
  // ("3 rows whose magnitude is 99 or beyond ... left out"); "" for nothing.
  std::string note;
};

// The error of a file of observations that holds no light curve the program
// can use: kBadObservations, "cannot use the observations 'FILE': WHAT".
[[nodiscard]] ProgramError BadObservations(std::string_view file, std::string_view what);

// A text as a message shows it: control bytes become \xNN, so that a name
// read from a damaged file cannot upset the terminal; more than `mostBytes`
// bytes are cut, "..." marking the cut. Quoted puts it in single quotes.
[[nodiscard]] std::string Escaped(std::string_view text, std::size_t mostBytes = 4096);
[[nodiscard]] std::string Quoted(std::string_view text, std::size_t mostBytes = 4096);

// The text with control bytes as blanks, bytes of no UTF-8 character as '?'
// and without blanks at either end: a name fit for one line of a table and
// a window title. OneLine(OneLine(x)) == OneLine(x).
[[nodiscard]] std::string OneLine(std::string_view text);

// The length of the UTF-8 character of two to four bytes at `at` (which
// must be inside the text); 0 when the bytes there are none.
[[nodiscard]] std::size_t Utf8Length(std::string_view text, std::size_t at);

// The lower of the two middle values of the sorted values (of an odd count,
// the middle one): always one of the values, so that a curve divided by it
// holds exactly 1 and dividing it again changes nothing. Empty: NaN.
[[nodiscard]] double LowerMedian(std::vector<double> values);

}  // namespace ebsim
