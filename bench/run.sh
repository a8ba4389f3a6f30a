#!/usr/bin/env bash
# Builds what it needs and prints one table: a key's frame drawn by the core against the
# cheapest fill at 1080p, 4K and 8K, then the real window under Xvfb at 1080p and 4K, each figure
# beside its target.
#
#   bench/run.sh [BUILD_DIR]        default BUILD_DIR: build-bench beside this script's parent
#
# REPETITIONS (default 10) sets the benchmark repetitions whose median is reported; PRESSES
# (default 20) the key presses per kind; STARTS (default 7) the program starts per size, each
# with one round of eight keys for the Damage probe. PROGRAM (default vistrel) names the
# program of BUILD_DIR to measure. BASELINE=DIR, the build directory of another checkout with its
# program built (this script does not build it), measures that program too, in the same run and
# by the same probes, its figures in a column beside this build's: an older build of vistrel, or
# one from before the Qt program was removed (whose vistrel is the Qt program). Only this
# build's figures are judged against the targets. BASELINE_PROGRAM (default vistrel) names the
# baseline's program:
#
#   BASELINE=/work/wt-qtbase/build WINDOW_MANAGER=openbox bench/run.sh build
#
# WINDOW_MANAGER (e.g. openbox) runs under the Damage probe's window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
repetitions="${REPETITIONS:-10}"
presses="${PRESSES:-20}"
starts="${STARTS:-7}"
program="${PROGRAM:-vistrel}"
baseline_program="${BASELINE_PROGRAM:-vistrel}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
nice cmake --build "$build" --target redraw_bench window_probe "$program" vistrel-render >/dev/null
# Built only where libxdamage-dev is installed.
damage_probe=""
if nice cmake --build "$build" --target damage_probe >/dev/null 2>&1; then
  damage_probe="$build/bench/damage_probe"
fi
baseline="${BASELINE:-}"
if [[ -n "$baseline" && ! -x "$baseline/$baseline_program" ]]; then
  echo "BASELINE=$baseline holds no built $baseline_program" >&2
  exit 2
fi
build="$(cd "$build" && pwd)"
this="$build/$program"
other="$baseline/$baseline_program"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
touch "$work/this.tsv" "$work/baseline.tsv"

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/redraw_bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --table="$work/redraw.tsv" >"$work/redraw.log" 2>&1
for size in 1920x1080 3840x2160; do
  echo "$size, this build ($this):" >>"$work/window.log"
  "$build/bench/window_probe" --vistrel "$this" --size "$size" --starts "$starts" \
    --presses "$presses" 2>>"$work/window.log" >>"$work/this.tsv"
  if [[ -n "$baseline" ]]; then
    echo "$size, baseline ($other):" >>"$work/window.log"
    "$build/bench/window_probe" --vistrel "$other" --size "$size" --starts "$starts" \
      --presses "$presses" 2>>"$work/window.log" >>"$work/baseline.tsv"
  fi
  if [[ -n "$damage_probe" ]]; then
    builds=(--vistrel "$this" --label "this build")
    [[ -n "$baseline" ]] && builds+=(--vistrel "$other" --label baseline)
    wm=()
    [[ -n "${WINDOW_MANAGER:-}" ]] && wm=(--window-manager "$(command -v "$WINDOW_MANAGER")")
    "$damage_probe" "${builds[@]}" "${wm[@]}" --render "$build/vistrel-render" --size "$size" \
      --starts "$starts" 2>>"$work/window.log" |
      awk -F'\t' -v OFS='\t' -v dir="$work" '{
        file = ($2 ~ /^baseline: /) ? dir "/baseline.tsv" : dir "/this.tsv"
        sub(/^(this build|baseline): /, "", $2)
        print >>file
      }'
  fi
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores; Debian $(cat /etc/debian_version)"
echo "Load average (1, 5, 15 min): $load_before before, $load_after after"
echo "This build: $this"
if [[ -n "$baseline" ]]; then
  qt=""
  if ldd "$other" 2>/dev/null | grep -q libQt6Core; then
    qt=", the Qt program (Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown))"
  fi
  echo "Baseline: $other$qt"
fi
echo "Benchmark (this build): median of $repetitions repetitions, interleaved; ratios to a colour"
echo "filled over the same picture in the same run (wall clock, and CPU time in brackets)."
[[ -n "$damage_probe" ]] || echo "No damage_probe (libxdamage-dev is not installed): no Damage rows."
[[ -n "${WINDOW_MANAGER:-}" ]] && echo "Window manager under the Damage runs: $WINDOW_MANAGER."
echo
if [[ -n "$baseline" ]]; then
  echo "| Size | Measure | This build | Baseline | Target | Met |"
  echo "|---|---|---|---|---|---|"
else
  echo "| Size | Measure | Figure | Target | Met |"
  echo "|---|---|---|---|---|"
fi
# Ratios: met when the wall-clock ratio is within the target ratio.
awk -F'\t' -v two="${baseline:+1}" '{
  figure = sprintf("%.2f× (%.2f×), %.2f ms", $4, $6, $3)
  if ($7 == "-") { target = "–"; met = "" }
  else { target = "≤ " $7 "×"; met = ($4 <= $7 + 0) ? "yes" : "**no**" }
  if (two) printf "| %s | %s | %s | | %s | %s |\n", $1, $2, figure, target, met
  else printf "| %s | %s | %s | %s | %s |\n", $1, $2, figure, target, met
}' "$work/redraw.tsv"
# Window figures, this build's beside the baseline's: met when this build's figure is at most
# the target. A measure only one of them has gets "–" in the other's column.
awk -F'\t' -v two="${baseline:+1}" '
  FILENAME == ARGV[1] { base[$1 SUBSEP $2] = $3; order[++n] = $1 SUBSEP $2; next }
  {
    if ($4 == "-") { target = "–"; met = "" }
    else { target = "≤ " $4; met = ($3 + 0 <= $4 + 0) ? "yes" : "**no**" }
    key = $1 SUBSEP $2
    if (two) {
      other = (key in base) ? base[key] : "–"
      delete base[key]
      printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, other, target, met
    } else {
      printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, target, met
    }
  }
  END {
    for (i = 1; i <= n; ++i) {
      if (!(order[i] in base)) continue
      split(order[i], part, SUBSEP)
      printf "| %s | %s | – | %s | | |\n", part[1], part[2], base[order[i]]
    }
  }' "$work/baseline.tsv" "$work/this.tsv"
echo
echo "Samples:"
sed 's/^/  /' "$work/window.log"
