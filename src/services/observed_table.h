#pragma once

#include <cstddef>
#include <string_view>

#include "services/observed_rows.h"

namespace ebsim {

// Reads a light curve from a table of text; `file` names it in messages.
//
// Lines end at LF, CR LF or CR. Blank lines and lines whose first non-blank
// character is '#' are passed over wherever they stand; of those, a comment
// "# object: NAME", "# epoch: DAYS" or "# period: DAYS" (keys in any case,
// the first of each counting; an epoch that is not a number and a period
// that is not a positive number are passed over) gives the star's name, its
// time of primary minimum and its period. The first other line is the
// header. Its separator is the comma when it holds one, else the semicolon,
// else the tab, else runs of blanks and tabs; with a semicolon, a tab or
// blanks a comma in a number is its decimal point. Fields are trimmed of
// blanks and tabs and of surrounding double quotes; names are compared in
// any case.
//
// The time column is the first of time, btjd, bjd, hjd, jd, else the first
// of them with a suffix after '_' (bjd_tdb, hjd_utc, time_btjd). The flux
// column is the first of flux, pdcsap_flux, sap_flux, rel_flux; without one,
// a magnitude column mag or magnitude gives the flux 10^(-0.4 (m - median
// m)). Error columns (flux_err, mag_err, e_flux, ...) and every other column
// are passed over. A column band (or filter) sorts the rows into bands:
// `band` picks one (in any case); empty, the band with most usable rows is
// taken (of bands as large, the first in the file).
//
// A row whose time or flux is missing or not a finite number is passed over;
// the table must have at least one usable row, and at most `mostRows` rows
// after its header. Errors are BadObservations naming what is missing or
// wrong: bytes that are not text (a NUL byte, or more than a tenth of the
// first 64 KiB neither text nor UTF-8), no header, no time or flux column
// (naming the columns there are), no usable row, more than `mostRows` rows,
// a band that is not there or asked of a table without bands.
[[nodiscard]] ObservedRows ReadObservedTable(std::string_view text, std::string_view file,
                                             std::string_view band, std::size_t mostRows);

}  // namespace ebsim
