#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Vistrel on the current display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${RUN_PACKAGES[@]}"
cmake --preset default >/dev/null
cmake --build --preset default --target vistrel
exec ./build/vistrel "$@"
