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
# Behind a proxy that signs with an authority of its own, the host's extra certificates come in
# base64 (CI passes them into its fresh chroots), for npm to trust as the host does.
if [ -n "${VISTREL_EXTRA_CA_CERTS_BASE64:-}" ]; then
  extra_ca=$(mktemp)
  base64 -d <<<"$VISTREL_EXTRA_CA_CERTS_BASE64" >"$extra_ca"
  export NODE_EXTRA_CA_CERTS=$extra_ca
fi
# The lockfile's packages, once; the browser is Debian's chromium, not puppeteer's download.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  if ! PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund; then
    # Without the npm registry nothing can drive the browser: said, and counted as skipped.
    echo "web_page: skipped, npm could not install puppeteer-core from the registry" >&2
    exit 77
  fi
fi
node web_test.mjs "$source_dir/build-web" "$render"
