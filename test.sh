#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the normal build, the Windows
# program under wine (its pictures checked against the normal build's vistrel-render), a minute
# of fuzzing, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# VISTREL_TEST_SUITES picks some of them ("default windows fuzz asan" is all four; windows needs
# default's build).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

suites=${VISTREL_TEST_SUITES:-default windows fuzz asan}
packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DESKTOP_TEST_PACKAGES[@]}")
for wanted in $suites; do
  case $wanted in
    default | fuzz | asan) ;;
    windows) packages+=("${WINDOWS_PACKAGES[@]}") ;;
    *) echo "test.sh: no suite '$wanted' (default, windows, fuzz, asan)" >&2; exit 2 ;;
  esac
done
bash scripts/ensure-packages.sh "${packages[@]}"

# scripts/packages.sh decides whether the GNOME Shell and KWin cases run (VISTREL_DESKTOP_TESTS).
[ "$DESKTOP_TESTS" = ON ] || echo "test.sh: the GNOME Shell and KWin cases are left out here (VISTREL_DESKTOP_TESTS=1 runs them)"

suite() {
  echo "== $1 =="
  # The desktops once, in the normal build: each case starts a whole desktop.
  local desktop=$DESKTOP_TESTS
  [ "$1" = default ] || desktop=OFF
  # The tests and the bench on, whatever run.sh left in the same build directory.
  cmake --preset "$1" -DVISTREL_DESKTOP_TESTS=$desktop -DVISTREL_BUILD_TESTS=ON \
    -DVISTREL_BUILD_BENCH=ON >/dev/null
  cmake --build --preset "$1"
  ctest --preset "$1"
}

for wanted in $suites; do
  case $wanted in
    fuzz)
      # The key fuzzers, each for a bounded time from its committed seeds.
      echo "== fuzz =="
      cmake --preset fuzz >/dev/null
      cmake --build --preset fuzz
      tests/fuzz/run_fuzzer.sh build-fuzz 60
      ;;
    *) suite "$wanted" ;;
  esac
done
