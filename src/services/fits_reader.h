#pragma once

#include <cstddef>
#include <string_view>

#include "services/observed_columns.h"
#include "services/observed_rows.h"

namespace ebsim {

// Whether the bytes are a FITS file: they start with the card "SIMPLE  =".
[[nodiscard]] bool IsFits(std::string_view bytes);

// ReadFitsLightCurve and ReadFitsColumns (services/fits_light_curve.h) as
// the program has them: the desktop program opens the FITS module
// (ebsim-fits.so, with CFITSIO) the first time a FITS file is read, so that
// no other session loads CFITSIO. A module that cannot be opened is
// BadObservations naming it and why (std::bad_alloc for want of memory); a
// program that links the reader in (the page, the tests of the readers) uses
// that one.
[[nodiscard]] ObservedRows ReadFitsFile(std::string_view bytes, std::string_view file,
                                        std::size_t mostRows, const ObservedColumns& columns);
[[nodiscard]] ObservedColumnChoice ReadFitsFileColumns(std::string_view bytes,
                                                       std::string_view file);

// What the FITS module gives the program: its version, which must be the
// program's, and its two readers.
struct FitsModule {
  const char* version;
  ObservedRows (*readLightCurve)(std::string_view bytes, std::string_view file,
                                 std::size_t mostRows, const ObservedColumns& columns);
  ObservedColumnChoice (*readColumns)(std::string_view bytes, std::string_view file);
};

}  // namespace ebsim

// The module's one entry point.
extern "C" const ebsim::FitsModule* ebsim_fits_module();
