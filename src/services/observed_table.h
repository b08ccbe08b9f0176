#pragma once

#include <cstddef>
#include <string_view>

#include "services/observed_columns.h"
#include "services/observed_rows.h"

namespace ebsim {

// Reads a light curve from a table of text; `file` names it in messages.
//
// Lines end at LF, CR LF or CR. Blank lines and lines whose first non-blank
// character is '#' are passed over wherever they stand; of those, a comment
// "# object: NAME", "# epoch: DAYS", "# period: DAYS", "# timescale: NAME"
// (or "time scale") or "# band: NAME" (keys in any case, the first of each
// counting; an epoch that is not a number and a period that is not a
// positive number are passed over) gives the star's name, its time of
// primary minimum, its period, the time scale and the band. The first other
// line is the header. Its separator is the comma when it holds one, else the
// semicolon, else the tab, else runs of blanks and tabs; with a semicolon, a
// tab or blanks a comma in a number is its decimal point; a field in double
// quotes may hold the separator ("clouds, then clear"). Fields are trimmed
// of blanks and tabs and of surrounding double quotes; names are compared in
// any case.
//
// `columns` names the time, flux and error columns to take (by name or by
// number; without_error: no error column); a table without one of them is
// refused, naming its columns. A first line of numbers only is no header but
// the first row when every column chosen is a number. The columns not chosen
// so are chosen from the header, each the first, in order of preference,
// that holds a finite number in some row, else simply the first: a column
// left empty is never taken over one with values.
// - Time: bjd_tdb, then of each of bjd, btjd, hjd, time, jd in turn the
//   column of that name, then those of it with a suffix after '_' (hjd_utc,
//   time_btjd, jd_utc).
// - Flux: flux, pdcsap_flux, sap_flux, rel_flux, rel_flux_t1 (the target of
//   photometry software, beside its comparison stars); then a magnitude
//   column mag or magnitude. A flux column whose name holds "mag" holds
//   magnitudes m; they give the flux 10^(-0.4 (m - median m)).
// - Error: the uncertainty of the flux column F: F_err, F_error, Ferr, e_F,
//   err_F, sigma_F, rel_flux_err_t1 of rel_flux_t1; mag_err, magerr, e_mag,
//   err_mag of magnitudes; then uncertainty, error, err, sigma. An error in
//   magnitudes s becomes 0.4 ln 10 flux s. The errors are kept only when every
//   row of the curve has one, a number not negative.
// Every other column is passed over. A column band (or filter) sorts the rows
// into bands: `band` picks one (in any case); empty, the band with most
// usable rows is taken (of bands as large, the first in the file).
//
// The time scale is that of the timescale key, else the name of the time
// column when it holds "jd" (BJD_TDB, HJD, JD, btjd), else empty; the band is
// the one chosen of a band column, else that of the band key, else empty.
//
// A row whose time or flux is missing or not a finite number (a magnitude
// "<12.5", a limit, is none) is passed over; the table must have at least one
// usable row, and at most `mostRows` rows after its header. Errors are
// BadObservations naming what is missing or wrong: bytes that are not text
// (a NUL byte, or more than a tenth of the first 64 KiB neither text nor
// UTF-8; of a spreadsheet's file, how to save it as text), no header, no
// time or flux column (naming the columns there are, and how to choose them),
// a column chosen that is not there, no usable row, more than `mostRows`
// rows, a band that is not there or asked of a table without bands.
[[nodiscard]] ObservedRows ReadObservedTable(std::string_view text, std::string_view file,
                                             std::string_view band, std::size_t mostRows,
                                             const ObservedColumns& columns = {});

// What a table of text offers to be chosen (ObservedColumnChoice), read by
// the rules of ReadObservedTable: its header's names (of a first line of
// numbers only, the numbers of its columns), the bands of its band column,
// and the columns and band ReadObservedTable takes without a choice. A table
// without a time or flux column is no error here. Errors are those of
// ReadObservedTable for bytes that are not text, no header and more than
// `mostRows` rows.
[[nodiscard]] ObservedColumnChoice ReadObservedTableColumns(std::string_view text,
                                                            std::string_view file,
                                                            std::size_t mostRows);

}  // namespace ebsim
