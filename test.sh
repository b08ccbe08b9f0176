#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer)
# into build-test/ and runs every test. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEBSIM_SANITIZE=ON -DEBSIM_BENCHMARKS=OFF >/dev/null
cmake --build build-test -j"$jobs"

# The fuzz targets (clang, libFuzzer, build-fuzz/): every checked-in seed case
# once, then a short fixed run of each target.
scripts/fuzz --replay
scripts/fuzz 20

cd build-test
ctest --output-on-failure -j"$jobs"

# The same program and unit tests for 64-bit ARM, run under qemu-user: the
# frames of a set of key scripts must equal this build's pixel for pixel.
cd ..
scripts/test-aarch64 build-test/ebsim

# The web page: its unit tests under node, the page itself in headless Chromium.
scripts/test-web
