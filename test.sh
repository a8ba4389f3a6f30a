#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the normal build, the Windows build
# under wine, a minute of fuzzing, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

suite() {
  echo "== $1 =="
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

suite default

# The Windows program, cross-compiled, and its tests under wine; its pictures are checked against
# the default build's vistrel-render.
suite windows

# The key fuzzer, for a bounded time from its committed seeds.
echo "== fuzz =="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
tests/fuzz/run_fuzzer.sh build-fuzz 60

suite asan
