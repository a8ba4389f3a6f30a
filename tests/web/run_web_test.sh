#!/usr/bin/env bash
# Builds the browser program with the web preset and checks it in headless Chromium.
# run_web_test.sh SOURCE_DIR VISTREL_RENDER
set -euo pipefail
source_dir=$(cd "$1" && pwd)
render=$(realpath "$2")
cd "$source_dir"
# emcc needs Debian's acorn, which a node from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web
cd tests/web
# The lockfile's packages, once; the browser is Debian's chromium, not puppeteer's download.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
fi
node web_test.mjs "$source_dir/build-web" "$render"
