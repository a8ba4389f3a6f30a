#!/usr/bin/env bash
# Runs a Windows test program under wine, in a prefix of the build's own (made on first use),
# so that the user's ~/.wine is neither needed nor touched.
set -euo pipefail
: "${VISTREL_WINEPREFIX:=${TMPDIR:-/tmp}/vistrel-wine-$(id -u)}"
export WINEPREFIX=$VISTREL_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$WINEPREFIX"
  (flock 9; [[ -f $WINEPREFIX/system.reg ]] || wineboot -u >/dev/null 2>&1) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
