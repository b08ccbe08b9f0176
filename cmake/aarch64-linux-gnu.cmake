# Cross build for 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64) with
# Debian's g++-aarch64-linux-gnu and the arm64 libraries of multiarch:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Programs the build runs (the icon drawer, the test discovery, ctest) run
# under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and headers only for the target: its own folders of the cross
# toolchain and the arm64 folders of multiarch, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the arm64 .pc files; the host's would give x86-64
# libraries to the arm64 linker.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_program(EBSIM_QEMU_AARCH64 qemu-aarch64)
if(EBSIM_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${EBSIM_QEMU_AARCH64};-L;/usr/aarch64-linux-gnu")
endif()

# GCC notes, for every std::pair passed by value, that its passing changed in
# GCC 10.1: of no concern for a program built with one compiler throughout.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
