#!/usr/bin/env bash
# Time of the whole vistrel-render command for an 8K grid against the PNG encoder alone on the
# same picture with the same settings. Runs alternate, so that load from elsewhere falls on
# both alike; prints every run and the medians.
#   bench/measure-8k.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
args=(--size 7680x4320 --patterns 1)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

TIMEFORMAT='%R %U %S'
wall=() cpu=() enc_wall=() enc_cpu=()
for ((i = 1; i <= rounds; i++)); do
  read -r r u s < <({ time "$build/vistrel-render" "${args[@]}" -o "$out/grid.png"; } 2>&1)
  wall+=("$(awk -v r="$r" 'BEGIN {print r * 1000}')")
  cpu+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print (u + s) * 1000}')")
  line=$("$build/bench/png_encoder_timing" "${args[@]}" -o "$out/base.png" --runs 1 | tail -1)
  enc_wall+=("$(sed -E 's/.*to file ([0-9]+) ms \(cpu ([0-9]+) ms\).*/\1/' <<<"$line")")
  enc_cpu+=("$(sed -E 's/.*to file ([0-9]+) ms \(cpu ([0-9]+) ms\).*/\2/' <<<"$line")")
  echo "round $i: command ${wall[-1]} ms (cpu ${cpu[-1]} ms), encoder alone ${enc_wall[-1]} ms (cpu ${enc_cpu[-1]} ms)"
done
cmp -s "$out/grid.png" "$out/base.png" && echo "both wrote the same bytes ($(stat -c %s "$out/grid.png") bytes)"
mw=$(printf '%s\n' "${wall[@]}" | median); mc=$(printf '%s\n' "${cpu[@]}" | median)
ew=$(printf '%s\n' "${enc_wall[@]}" | median); ec=$(printf '%s\n' "${enc_cpu[@]}" | median)
echo "median: command ${mw} ms (cpu ${mc} ms), encoder alone ${ew} ms (cpu ${ec} ms)"
awk -v a="$mw" -v b="$ew" -v c="$mc" -v d="$ec" \
  'BEGIN {printf "ratio: wall %.2f, cpu %.2f\n", a / b, c / d}'
