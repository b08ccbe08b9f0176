#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ebsim {

// A measured light curve as the reader of observations gives it: times in the
// file's own scale (days; BTJD for TESS), flux divided by its median so that
// the out-of-eclipse level is 1. The two vectors have the same length, at
// least 1; every value is finite. Points are in order of time.
struct ObservedCurve {
  // For the window title and the page: the name the file gives (a table's
  // "# object: CM Dra", a FITS file's OBJECT "TIC 199574208"), else its stem.
  std::string name;
  std::string source;  // where it came from, for messages: the path or the page's file name
  std::vector<double> time_days;
  std::vector<float> flux;
  // What the table's own header says, when it says it: a time of primary
  // minimum (in the scale of time_days) and the period, in days.
  std::optional<double> epoch_days;
  std::optional<double> period_days;
};

}  // namespace ebsim
