#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer,
# warnings as errors) into build-test/ and runs every test: first the
# deterministic ones (ctest), then the house-style, pure-core and clang-tidy
# checks and the 64-bit ARM build, then the fuzz targets. Installs what is missing first. A failing stage ends the
# script with status 1 at once, so a unit failure is the first thing reported.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps --test
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEBSIM_SANITIZE=ON -DEBSIM_BENCHMARKS=OFF \
  -DEBSIM_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"

# The deterministic tests; `ctest -L unit` in build-test/ runs the quick part alone.
if ! (cd build-test && ctest --output-on-failure -j"$jobs"); then
  echo "test.sh: ctest failed" >&2
  exit 1
fi

scripts/check-format
scripts/check-pure-core
# clang-tidy's bugprone, performance, complexity and naming checks (.clang-tidy)
# over src/, with the flags of build-test/.
scripts/check-tidy build-test

# The same program and unit tests for 64-bit ARM, run under qemu-user: the
# frames of a set of key scripts must equal this build's pixel for pixel.
scripts/test-aarch64 build-test/ebsim

# Out of memory at every point of a session ends with error 7, never a crash.
scripts/memory-sweep

# The fuzz targets (clang, libFuzzer, build-fuzz/): every checked-in seed case
# once, then a short run of each target from a fixed seed, the same on every run.
scripts/fuzz --replay
scripts/fuzz --seed 1 20

# The web page: its unit tests under node, the page itself in headless Chromium.
scripts/test-web
