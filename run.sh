#!/usr/bin/env bash
# Builds the Release configuration into build/ and starts ebsim in data/,
# where Config.ecl lives. Arguments go to ebsim. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
# The program alone: no test or benchmark targets, so none of their libraries.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DEBSIM_TESTS=OFF -DEBSIM_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target ebsim
cd data
exec ../build/ebsim "$@"
