#include "services/fits_reader.h"

#include <string>

#include "core/program_error.h"
#if EBSIM_FITS_MODULE
#include "services/program_module.h"
#endif

#if EBSIM_FITS_MODULE
// Defined when the reader is linked into the program (the tests of the
// readers), else null: the module is opened.
extern "C" const ebsim::FitsModule* ebsim_fits_module() __attribute__((weak));
#endif

namespace ebsim {
namespace {

constexpr const char* kModuleFile = "ebsim-fits.so";

// The readers, opened the first time they are asked for; a module that
// could not be opened is tried again at the next FITS file.
[[nodiscard]] const FitsModule& Module(std::string_view file) {
#if EBSIM_FITS_MODULE
  static const FitsModule* module = nullptr;
  if (module != nullptr) return *module;
  if (&ebsim_fits_module != nullptr) return *(module = ebsim_fits_module());
  try {
    const auto entry = reinterpret_cast<const FitsModule* (*)()>(
        ProgramModuleEntry(kModuleFile, "ebsim_fits_module", kBadObservations));
    const FitsModule* opened = entry();
    if (std::string(opened->version) != EBSIM_VERSION)
      throw ProgramError(kBadObservations, std::string("cannot load the module ") + kModuleFile +
                                               ": it is of ebsim " + opened->version +
                                               ", the program of " + EBSIM_VERSION);
    return *(module = opened);
  } catch (const ProgramError& error) {
    throw BadObservations(file, std::string("FITS files cannot be read: ") + error.what());
  }
#else
  static_cast<void>(file);
  static_cast<void>(kModuleFile);
  return *ebsim_fits_module();
#endif
}

}  // namespace

bool IsFits(std::string_view bytes) { return bytes.substr(0, 9) == "SIMPLE  ="; }

ObservedRows ReadFitsFile(std::string_view bytes, std::string_view file, std::size_t mostRows,
                          const ObservedColumns& columns) {
  return Module(file).readLightCurve(bytes, file, mostRows, columns);
}

ObservedColumnChoice ReadFitsFileColumns(std::string_view bytes, std::string_view file) {
  return Module(file).readColumns(bytes, file);
}

}  // namespace ebsim
