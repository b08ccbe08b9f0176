// The entry point of the FITS module (ebsim-fits.so): the readers of
// fits_light_curve.cpp.
#include "services/fits_light_curve.h"
#include "services/fits_reader.h"

extern "C" const ebsim::FitsModule* ebsim_fits_module() {
  static const ebsim::FitsModule module = {EBSIM_VERSION, &ebsim::ReadFitsLightCurve,
                                           &ebsim::ReadFitsColumns};
  return &module;
}
