#!/usr/bin/env bash
# Builds what it needs and prints one table: ReDraw against the plain-fill floor at 1080p, 4K
# and 8K, then the real window under Xvfb at 1080p and 4K, each figure beside its target.
#
#   bench/run.sh [BUILD_DIR]        default BUILD_DIR: build-bench beside this script's parent
#
# REPETITIONS (default 10) sets the benchmark repetitions whose median is reported; PRESSES
# (default 20) the key presses per kind; STARTS (default 7) the program starts per size, each
# with one round of eight keys for the Damage probe. PROGRAM (default vistrel) names the
# program of BUILD_DIR to measure: vistrel, the Qt program, or vistrel-native, measured against
# its own targets. BASELINE=DIR, the build directory of another checkout with its program built
# (this script does not build it), measures that program too, beside this one and in the same
# run: its rows say "baseline". BASELINE_PROGRAM (default vistrel) names the baseline's
# program; BASELINE may be BUILD_DIR itself, for two programs of one build:
#
#   PROGRAM=vistrel-native BASELINE=build bench/run.sh build    vistrel-native beside the Qt vistrel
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
# Each program against its own targets.
targets() { if [[ "$(basename "$1")" == vistrel-native ]]; then echo xcb; else echo qt; fi; }
this="$build/$program"
other="$baseline/$baseline_program"
this_label="this build"
other_label="baseline"
[[ "$program" != vistrel ]] && this_label="$program"
[[ "$baseline_program" != vistrel || "$program" != vistrel ]] && other_label="baseline $baseline_program"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/redraw_bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --table="$work/redraw.tsv" >"$work/redraw.log" 2>&1
# Names the program in the measure column when there are two.
label() { if [[ -n "$baseline" ]]; then awk -F'\t' -v OFS='\t' -v l="$1" '{ $2 = l ": " $2 } 1'; else cat; fi; }
for size in 1920x1080 3840x2160; do
  echo "$size, $this_label:" >>"$work/window.log"
  "$build/bench/window_probe" --vistrel "$this" --targets "$(targets "$this")" --size "$size" \
    --starts "$starts" --presses "$presses" 2>>"$work/window.log" |
    label "$this_label" >>"$work/window.tsv"
  if [[ -n "$baseline" ]]; then
    echo "$size, $other_label:" >>"$work/window.log"
    "$build/bench/window_probe" --vistrel "$other" --targets "$(targets "$other")" --size "$size" \
      --starts "$starts" --presses "$presses" 2>>"$work/window.log" |
      label "$other_label" >>"$work/window.tsv"
  fi
  if [[ -n "$damage_probe" ]]; then
    builds=(--vistrel "$this" --targets "$(targets "$this")")
    [[ -n "$baseline" ]] && builds+=(--label "$this_label" --vistrel "$other"
      --targets "$(targets "$other")" --label "$other_label")
    wm=()
    [[ -n "${WINDOW_MANAGER:-}" ]] && wm=(--window-manager "$(command -v "$WINDOW_MANAGER")")
    "$damage_probe" "${builds[@]}" "${wm[@]}" --render "$build/vistrel-render" --size "$size" \
      --starts "$starts" >>"$work/window.tsv" 2>>"$work/window.log"
  fi
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo unknown)"
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores;" \
  "Debian $(cat /etc/debian_version); Qt $qt_version"
echo "Load average (1, 5, 15 min): $load_before before, $load_after after"
echo "Benchmark: median of $repetitions repetitions, interleaved; ratios to QImage::fill of the"
echo "same image in the same run (wall clock, and CPU time in brackets)."
[[ -n "$damage_probe" ]] || echo "No damage_probe (libxdamage-dev is not installed): no Damage rows."
echo
echo "| Size | Measure | Figure | Target | Met |"
echo "|---|---|---|---|---|"
# Ratios: met when the wall-clock ratio is within the target ratio.
awk -F'\t' '{
  figure = sprintf("%.2f× (%.2f×), %.2f ms", $4, $6, $3)
  if ($7 == "-") { target = "–"; met = "" }
  else { target = "≤ " $7 "×"; met = ($4 <= $7 + 0) ? "yes" : "**no**" }
  what = ($2 ~ /^floor/) ? $2 : "ReDraw " $2
  printf "| %s | %s | %s | %s | %s |\n", $1, what, figure, target, met
}' "$work/redraw.tsv"
# Window figures: met when the figure is at most the target.
awk -F'\t' '{
  if ($4 == "-") { target = "–"; met = "" }
  else { target = "≤ " $4; met = ($3 + 0 <= $4 + 0) ? "yes" : "**no**" }
  printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, target, met
}' "$work/window.tsv"
echo
echo "Samples:"
sed 's/^/  /' "$work/window.log"
