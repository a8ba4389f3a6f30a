#!/usr/bin/env bash
# Installs into a fresh prefix (with a blank in its name) and checks the layout, the links, the
# desktop files against their validators, the man pages, and the installed programs' command
# lines.
# Usage: install_layout_test.sh CMAKE BUILD_DIR README
set -euo pipefail
cmake=$1 build=$2 readme=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/pre fix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"
  exit 1
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

program="$prefix/lib/vistrel/vistrel"
render="$prefix/bin/vistrel-render"
for path in lib/vistrel/vistrel lib/vistrel/Help/Index.htm bin/vistrel-render \
  share/applications/vistrel.desktop share/icons/hicolor/32x32/apps/vistrel.png \
  share/icons/hicolor/scalable/apps/vistrel.svg share/man/man1/vistrel.1.gz \
  share/man/man1/vistrel-render.1.gz share/doc/vistrel/copyright; do
  [ -f "$prefix/$path" ] || fail "missing $path"
done
[ -x "$program" ] || fail "the program is not executable"
[ -x "$render" ] && [ ! -L "$render" ] || fail "bin/vistrel-render is not an executable file"

# bin/vistrel: a relative link that resolves to the program.
link="$prefix/bin/vistrel"
if [ -L "$link" ]; then
  [ "$(readlink "$link")" = ../lib/vistrel/vistrel ] || fail "link reads $(readlink "$link")"
  [ "$(realpath -e "$link")" = "$(realpath -e "$program")" ] || fail "link does not reach the program"
else
  fail "bin/vistrel is not a symbolic link"
fi

# The PNG's header holds its width and height as big-endian 32-bit numbers at bytes 16 to 23.
png="$prefix/share/icons/hicolor/32x32/apps/vistrel.png"
size=$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')
[ "$size" = 0000002000000020 ] || fail "the 32x32 icon has the header size $size"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/vistrel.svg" || fail "the SVG icon is no SVG"

desktop="$prefix/share/applications/vistrel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vistrel' "$desktop" || fail "the desktop entry does not start vistrel"
grep -qx 'Icon=vistrel' "$desktop" || fail "the desktop entry does not name the icon"

# AppStream: exactly one metainfo file, named after its id, launching the installed entry.
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
if [ ${#metainfo[@]} -ne 1 ] || [ ! -f "${metainfo[0]}" ]; then
  fail "expected one metainfo file, found: ${metainfo[*]}"
else
  appstreamcli validate --no-net "${metainfo[0]}" >"$work/appstream.log" 2>&1 || {
    cat "$work/appstream.log"
    fail "appstreamcli validate"
  }
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
  [ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] || fail "metainfo file is not named after $id"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
  [ -f "$prefix/share/applications/$launchable" ] || fail "launchable $launchable is not installed"
  grep -q '<release version="1.00"' "${metainfo[0]}" || fail "metainfo release is not 1.00"
fi

# The man pages: compressed, no warnings, the version and the release date of the metainfo.
release_date=$(sed -n 's:.*<release version="[^"]*" date="\([^"]*\)".*:\1:p' "${metainfo[0]}")
for page in vistrel vistrel-render; do
  manpage="$prefix/share/man/man1/$page.1.gz"
  gzip -t "$manpage" || fail "$page.1.gz is not gzip"
  # A terminal that is not UTF-8 (no locale set, a cron job) has far fewer glyphs than one that is.
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) ||
      fail "man $page failed in $locale"
    [ -z "$warnings" ] || fail "man $page warnings in $locale: $warnings"
  done
  footer=$(MANWIDTH=300 man -l "$manpage" 2>/dev/null | tail -n1 | tr -s ' ')
  [[ "$footer" == "Vistrel 1.00 $release_date "* ]] || fail "man $page footer: $footer"
done

# vistrel(1): the installed help page under FILES, and every key of the README.
manpage="$prefix/share/man/man1/vistrel.1.gz"
rendered=$(MANWIDTH=300 man -l "$manpage" 2>/dev/null | tr -s ' ')
grep -qF "$prefix/lib/vistrel/Help/Index.htm" <<<"$rendered" || fail "man page does not name the help page"
grep -qF "Vistrel 1.00" <<<"$rendered" || fail "man page does not carry the version"
for section in SYNOPSIS OPTIONS KEYS PATTERNS FILES ENVIRONMENT "EXIT STATUS"; do
  grep -qx "$section" <<<"$rendered" || fail "man page has no $section section"
done
effects=$(sed -n '/^## Keys/,/^## /s/^| `[^|]*| \(.*\) |$/\1/p' "$readme")
[ "$(wc -l <<<"$effects")" -ge 12 ] || fail "README key table not found"
while IFS= read -r effect; do
  grep -qF "$effect" <<<"$rendered" || fail "man page lacks the key '$effect'"
done <<<"$effects"

# The installed program's own command line, with no display at all.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY)
out=$("${nodisplay[@]}" "$link" --version) || fail "--version exited with $?"
[ "$out" = "Vistrel 1.00" ] || fail "--version printed '$out'"
"${nodisplay[@]}" "$link" --help >"$work/help.txt" || fail "--help exited with $?"
grep -q '^Usage: vistrel' "$work/help.txt" || fail "--help printed no usage"
# Arguments are read before any display is looked for: the refusal needs none.
status=0
"${nodisplay[@]}" "$link" --bogus >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ $status -eq 2 ] || fail "an unknown argument exited with $status"
[ ! -s "$work/out.txt" ] || fail "an unknown argument printed to stdout"
grep -qx "vistrel: unknown argument '--bogus' (see 'vistrel --help')" "$work/err.txt" ||
  fail "stderr: $(cat "$work/err.txt")"

# vistrel-render(1) and the installed vistrel-render: every option of its --help in the page.
out=$("${nodisplay[@]}" "$render" --version) || fail "vistrel-render --version exited with $?"
[ "$out" = "vistrel-render 1.00" ] || fail "vistrel-render --version printed '$out'"
"${nodisplay[@]}" "$render" --help >"$work/render-help.txt" || fail "vistrel-render --help exited with $?"
grep -q '^Usage: vistrel-render' "$work/render-help.txt" || fail "vistrel-render --help printed no usage"
rendered=$(MANWIDTH=300 man -l "$prefix/share/man/man1/vistrel-render.1.gz" 2>/dev/null)
options=$(grep -oE '^  (-[a-z], )?--?[a-z]+' "$work/render-help.txt" | grep -oE -- '--?[a-z]+')
[ "$(wc -l <<<"$options")" -ge 9 ] || fail "vistrel-render --help lists too few options: $options"
while IFS= read -r option; do
  grep -qE -- "(^|[ ,])$option( |,|$)" <<<"$rendered" || fail "vistrel-render(1) lacks $option"
done <<<"$options"
"${nodisplay[@]}" "$render" --size 16x16 --patterns 1 -o "$work/grid.png" ||
  fail "the installed vistrel-render could not write a picture"
[ "$(od -An -c -j1 -N3 "$work/grid.png" | tr -d ' ')" = PNG ] || fail "vistrel-render wrote no PNG"

[ $failures -eq 0 ] || exit 1
echo "install layout OK under $prefix"
