#!/usr/bin/env bash
# Runs each key fuzzer (the Qt window's, then the program without Qt's) for a bounded time from
# the committed seeds. New inputs go to a scratch corpus; a crash leaves its input in the build
# directory, named after its fuzzer. Usage: run_fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for fuzzer in key_fuzzer native_key_fuzzer; do
  log="$build/$fuzzer.log"
  [ "$fuzzer" = key_fuzzer ] && log="$build/fuzz.log"
  mkdir -p "$work/$fuzzer"
  status=0
  LSAN_OPTIONS="suppressions=$here/lsan.supp" \
    "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$fuzzer-" "$work/$fuzzer" "$here/corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "$fuzzer failed (status $status); full log in $log" >&2
    exit "$status"
  fi
  echo "$fuzzer:"
  grep -E '^(#[0-9]+[[:space:]]+DONE|Done|stat::)' "$log"
done
