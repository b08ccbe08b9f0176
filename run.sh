#!/usr/bin/env bash
# Builds the Release configuration into build/ and starts ebsim in the folder
# it was called from, so that the paths typed on its command line stay where
# they were typed; the program in build/ reads data/ of this tree (unless that
# folder holds a Config.ecl of its own). Arguments go to ebsim. Installs what
# is missing first.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  scripts/install-deps
  # The program alone: no test or benchmark targets, so none of their libraries.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DEBSIM_TESTS=OFF -DEBSIM_BENCHMARKS=OFF >/dev/null
  cmake --build build -j"$(nproc)" --target ebsim
)
exec "$root/build/ebsim" "$@"
