#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/simulation/observed_curve.h"
#include "services/observed_columns.h"

namespace ebsim {

// The most a light curve may hold: more rows, or a larger file, is refused
// before it is read into memory.
inline constexpr std::size_t kMaxObservedRows = 2'000'000;
inline constexpr std::size_t kMaxObservedBytes = 200u * 1024 * 1024;

// Reads one measured light curve from a file: a FITS light curve (first
// binary-table extension with TIME, PDCSAP_FLUX or else SAP_FLUX, QUALITY;
// services/fits_light_curve.h) when the file starts with "SIMPLE  =", else a
// table of text (comma, semicolon, tab or blank separated; UTF-8 or UTF-16)
// with a header row naming a time column and a flux or magnitude column
// (services/observed_table.h). A file compressed with gzip ("x.fits.gz") is
// read as what it holds uncompressed, which has the same limit of bytes. `band`, when not empty,
// picks the rows of that band of a table with a band column; empty: the band with most rows.
// `columns`, where not empty, names the time, flux and error columns of a
// table or of a FITS file's table to take. The result's flux, and its errors
// where the file gives them, are divided by the flux's median, the lower of
// the two middle values of an even count, so that one point is exactly 1 and
// the curve read back from ObservedTableText is divided by 1. A point whose
// quotient would be beyond a float is dropped and the median taken of the
// others; errors beyond a float are all left out. Points are put in order of
// time; points of one time keep the order of the file.
//
// The path is looked at before it is opened: a folder, anything but a
// regular file (a pipe, a device) and a file larger than kMaxObservedBytes
// are refused without reading a byte, so that nothing can hold the program up.
//
// Errors, each a ProgramError whose message names the file and what is wrong:
// 53 no such file (or not readable), 76 a folder of the path missing, and
// kBadObservations for everything else (a folder, not a regular file, too
// large, no header, no time or flux column, no usable row, binary junk, a FITS
// file without a light-curve table, an unknown band, a median flux that is
// not positive).
[[nodiscard]] ObservedCurve ReadObservedFile(const std::string& path, const std::string& band = "",
                                             const ObservedColumns& columns = {});

// The same rules on bytes in memory (the page, the fuzz target); `name` stands
// for the file in messages and gives the curve's default name.
[[nodiscard]] ObservedCurve ReadObservedBytes(std::string_view bytes, const std::string& name,
                                              const std::string& band = "",
                                              const ObservedColumns& columns = {});

// What the file's bytes offer to be chosen as `columns` and `band` of
// ReadObservedBytes (ObservedColumnChoice): the columns of a table of text
// (ReadObservedTableColumns) or of a FITS file's light-curve table
// (ReadFitsColumns), also when the reader cannot choose them itself. Errors
// as ReadObservedBytes gives them for a file too large, not text, without a
// header or a FITS file without a table.
[[nodiscard]] ObservedColumnChoice ObservedFileColumns(std::string_view bytes,
                                                       std::string_view name);

// The curve as a table the reader reads back to the same values: `#` comment
// lines (object, source, epoch, period, timescale and band when known; the
// texts with control bytes as blanks), then "time,flux" ("time,flux,flux_err"
// with the errors) and one row per point, each number in its shortest
// round-trip form.
[[nodiscard]] std::string ObservedTableText(const ObservedCurve& curve);

}  // namespace ebsim
