#!/usr/bin/env bash
# Makes the face the program carries, Vistrel Serif: Liberation Serif 2 (Debian's
# fonts-liberation2, SIL Open Font License 1.1, see OFL.txt), cut down to the characters of Latin
# scripts and common punctuation, which keeps the browser page small, and renamed, since the
# licence reserves the name Liberation for the original. Needs python3-fonttools. Run from
# anywhere; rewrites vistrel-serif.ttf beside this script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf \
  --unicodes='U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+FFFD' \
  --layout-features='kern' --no-hinting --desubroutinize --name-IDs='*' --name-legacy --drop-tables+=FFTM \
  --output-file="$here/vistrel-serif.ttf"
/usr/bin/python3 - "$here/vistrel-serif.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
path = sys.argv[1]
font = TTFont(path)
names = {1: "Vistrel Serif", 3: "Vistrel Serif Regular 2.1.5 subset", 4: "Vistrel Serif",
         6: "VistrelSerif-Regular", 16: "Vistrel Serif"}
for record in font["name"].names:
    if record.nameID in names:
        record.string = names[record.nameID]
font.save(path)
PY
