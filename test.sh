#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the normal build, then the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, then a minute of fuzzing.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

for preset in default asan; do
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# The key fuzzer, for a bounded time from its committed seeds.
echo "== fuzz =="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
tests/fuzz/run_fuzzer.sh build-fuzz 60
