#pragma once

#include <cstddef>
#include <string_view>

#include "services/observed_columns.h"
#include "services/observed_rows.h"

namespace ebsim {

// The readers of the FITS module (services/fits_reader.h reads through it).
//
// Reads the light curve of a FITS file (a TESS light curve as the mission's
// pipeline writes it) with CFITSIO; `file` names it in messages.
//
// The table is the first extension of type BINTABLE; its columns TIME and
// PDCSAP_FLUX, or SAP_FLUX when there is no PDCSAP_FLUX, and QUALITY when it
// has one, each holding one number a row (names in any case). A row whose
// QUALITY is not 0, or whose time or flux is not a finite number (or an
// undefined integer), is dropped. The name is the value of the keyword
// OBJECT of the primary header ("TIC 199574208"), empty without one. The
// flux's errors are those of its column NAME_ERR (PDCSAP_FLUX_ERR), kept
// when every row used has a finite one, not negative. Of a TESS file
// (TELESCOP 'TESS') the band is TESS and the time scale of TIME is BTJD; of
// a Kepler file, Kepler and BKJD. `columns`, where not empty, names other
// columns to take (TTYPE in any case, or the number from 1; without_error: no
// error column); a table without one of them is refused, naming its columns.
//
// Errors are BadObservations with CFITSIO's own words where it has them:
// no table, no TIME or flux column, a column that holds no numbers or more
// than one a row, more rows than `mostRows`, a file shorter than its table,
// or bytes CFITSIO cannot read as FITS at all. CFITSIO's want of memory
// (MEMORY_ALLOCATION) is std::bad_alloc. A PDCSAP_FLUX of no usable row (all
// NaN, as the pipeline leaves a curve it cannot correct) gives way to
// SAP_FLUX, unless `columns` names the flux, and the rows' note says so. Nothing is printed, and
// CFITSIO's stack of error messages is left empty. Built without CFITSIO
// (EBSIM_FITS=0, the page) every FITS file is refused with the command that
// turns it into a table.
[[nodiscard]] ObservedRows ReadFitsLightCurve(std::string_view bytes, std::string_view file,
                                              std::size_t mostRows,
                                              const ObservedColumns& columns = {});

// What the light-curve table of a FITS file offers to be chosen
// (ObservedColumnChoice): its columns' names (TTYPEn, "" for one without a
// name) and the columns ReadFitsLightCurve takes without a choice; no bands.
// Errors are those of ReadFitsLightCurve for a file CFITSIO cannot read or
// without a table.
[[nodiscard]] ObservedColumnChoice ReadFitsColumns(std::string_view bytes, std::string_view file);

}  // namespace ebsim
