#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the normal build, a minute of
# fuzzing, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# VISTREL_TEST_SUITES picks some of them ("default fuzz asan" is all three).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/ensure-packages.sh "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

suites=${VISTREL_TEST_SUITES:-default fuzz asan}
for wanted in $suites; do
  case $wanted in
    default | fuzz | asan) ;;
    *) echo "test.sh: no suite '$wanted' (default, fuzz, asan)" >&2; exit 2 ;;
  esac
done

suite() {
  echo "== $1 =="
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

for wanted in $suites; do
  case $wanted in
    fuzz)
      # The key fuzzer, for a bounded time from its committed seeds.
      echo "== fuzz =="
      cmake --preset fuzz >/dev/null
      cmake --build --preset fuzz
      tests/fuzz/run_fuzzer.sh build-fuzz 60
      ;;
    *) suite "$wanted" ;;
  esac
done
