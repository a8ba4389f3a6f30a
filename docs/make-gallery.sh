#!/usr/bin/env bash
# Remakes the gallery in docs/usage.md (and the README's two pictures) with vistrel-render
# itself: 320x180 pictures with 1-pixel lines, which is how a full-size picture looks scaled
# down. Run after a build:
#   docs/make-gallery.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
render=("${1:-build}/vistrel-render" --size 320x180 --pen 1)
out=docs/gallery
mkdir -p "$out"
"${render[@]}" --patterns 1 -o "$out/grid.png"
"${render[@]}" --patterns 2 -o "$out/rows.png"
"${render[@]}" --patterns 3 -o "$out/columns.png"
"${render[@]}" --patterns 4 -o "$out/circles.png"
"${render[@]}" --patterns 1,4 -o "$out/grid-circles.png"
"${render[@]}" --patterns 5 -o "$out/bars.png"
"${render[@]}" --patterns 6 --color 9 -o "$out/colour-09-light-blue.png"
"${render[@]}" --patterns 2 --grid 8 -o "$out/rows-8.png"
"${render[@]}" --patterns 8 -o "$out/gradients.png"
"${render[@]}" --patterns 9 -o "$out/levels.png"
