#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Vistrel on the current display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${RUN_PACKAGES[@]}"
# The program alone: the tests and the bench are test.sh's (and need their own packages).
cmake --preset default -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default --target vistrel
exec ./build/vistrel "$@"
