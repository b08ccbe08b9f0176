#!/usr/bin/env bash
# Builds the Release configuration into build/ and starts ebsim in data/,
# where Config.ecl lives. Arguments go to ebsim. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target ebsim
cd data
exec ../build/ebsim "$@"
