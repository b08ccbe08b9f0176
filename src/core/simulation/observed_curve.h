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
  // The uncertainty of each flux, in the same normalised units, where the
  // file gives one (a TESS file's PDCSAP_FLUX_ERR, a table's error column);
  // empty otherwise, else as long as flux.
  std::vector<float> flux_error;
  // The time scale of time_days as the file names it ("BTJD" for TESS, a
  // table's time column: "BJD_TDB", "HJD", "JD"); "" when the file says none.
  std::string time_scale;
  // The band the light was measured in ("TESS", a table's band); "" when unknown.
  std::string band;
  // What the table's own header says, when it says it: a time of primary
  // minimum (in the scale of time_days) and the period, in days.
  std::optional<double> epoch_days;
  std::optional<double> period_days;
  // What the reader of the file tells the user of rows it left out or of a
  // column it took instead of another; "" for nothing.
  std::string note;
};

}  // namespace ebsim
