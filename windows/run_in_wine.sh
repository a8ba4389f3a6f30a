#!/usr/bin/env bash
# Runs a Windows test program under wine, in a prefix of the build's own (made on first use),
# so that the user's ~/.wine is neither needed nor touched.
#   run_in_wine.sh PROGRAM [ARGUMENTS...]
#   run_in_wine.sh --end-session    ends the prefix's wine server and every program in it: wine
#                                   keeps the display it started with, so a test on another X
#                                   server starts afresh
set -euo pipefail
: "${VISTREL_WINEPREFIX:=${TMPDIR:-/tmp}/vistrel-wine-$(id -u)}"
# No .NET (its installer would ask); mshtml stays, as it registers .htm for winebrowser.
export WINEPREFIX=$VISTREL_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree="
if [[ ${1-} == --end-session ]]; then
  [[ -f $WINEPREFIX/system.reg ]] || exit 0
  wineserver -k 2>/dev/null || true
  exec wineserver -w
fi
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$WINEPREFIX"
  # Off the display: with one, wineboot offers to download Gecko in a dialog that no one answers.
  (flock 9; [[ -f $WINEPREFIX/system.reg ]] || env -u DISPLAY -u WAYLAND_DISPLAY wineboot -u \
    >/dev/null 2>&1) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
