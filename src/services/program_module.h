#pragma once

#include <string>

#include "core/program_error.h"

namespace ebsim {

// The window and the FITS reader are shared modules of their own
// (ebsim-window.so, ebsim-fits.so), opened only when a window is opened or a
// FITS file is read, so that every other start loads neither SDL2 nor
// CFITSIO with their stacks of libraries.
//
// The address of the function `entry` (of C linkage) of the module `file`,
// which is opened once and stays open to the program's end. The module is
// looked for beside the running program (/proc/self/exe), where the build
// puts it, then in the folder the installation gives it, LIBDIR/ebsim of the
// prefix whose bin/ holds the program (/usr/lib/x86_64-linux-gnu/ebsim). A module that cannot be
// opened, or has no `entry`, is ProgramError `code` naming the module and the loader's reason; one
// that cannot be opened for want of memory is std::bad_alloc.
[[nodiscard]] void* ProgramModuleEntry(const std::string& file, const char* entry, ErrorCode code);

}  // namespace ebsim
