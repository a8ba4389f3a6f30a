#!/usr/bin/env bash
# Runs the key fuzzer for a bounded time from the committed seeds. New inputs go to a scratch
# corpus; a crash leaves its input in the build directory, named after the fuzzer.
# Usage: run_fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzzer=key_fuzzer
log="$build/fuzz.log"
status=0
"$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/$fuzzer-" "$work" "$here/corpus" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$fuzzer failed (status $status); full log in $log" >&2
  exit "$status"
fi
echo "$fuzzer:"
grep -E '^(#[0-9]+[[:space:]]+DONE|Done|stat::)' "$log"
