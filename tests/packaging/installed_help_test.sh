#!/usr/bin/env bash
# Installs into a fresh prefix, starts the program through bin/vistrel on a private Xvfb and
# presses F1: a fake xdg-open first on PATH must receive the page in lib/vistrel/Help/, found
# through the link. Then "q" must end the program.
# Usage: installed_help_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

prefix="$(realpath "$work")/pre fix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  exit 1
}

mkdir "$work/fakebin"
cat >"$work/fakebin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$#" "\$@" >"$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
SCRIPT
chmod +x "$work/fakebin/xdg-open"

Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
poll 20 grep -q . "$work/display" || {
  echo "FAIL: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
}
display=":$(head -n1 "$work/display")"

PATH="$work/fakebin:$PATH" DISPLAY="$display" env -u WAYLAND_DISPLAY \
  "$prefix/bin/vistrel" >"$work/app.log" 2>&1 &
app_pid=$!
export DISPLAY=$display
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vistrel$' | head -n1) || {
  echo "FAIL: no Vistrel window appeared"
  cat "$work/app.log"
  exit 1
}
timeout 10 xdotool windowfocus --sync "$window"
xdotool key F1
poll 20 test -f "$work/opened" || {
  echo "FAIL: F1 did not start the opener"
  cat "$work/app.log"
  exit 1
}
expected="$prefix/lib/vistrel/Help/Index.htm"
printf '%s\n' 1 "$expected" >"$work/expected"
diff -u "$work/expected" "$work/opened" || {
  echo "FAIL: the opener was not given exactly the installed help page"
  exit 1
}

xdotool key q
poll 20 sh -c "! kill -0 $app_pid 2>/dev/null" || {
  echo "FAIL: q did not end the program"
  exit 1
}
status=0
wait "$app_pid" || status=$?
app_pid=""
[ $status -eq 0 ] || {
  echo "FAIL: the program exited with $status"
  cat "$work/app.log"
  exit 1
}
echo "F1 through $prefix/bin/vistrel opened $expected"
