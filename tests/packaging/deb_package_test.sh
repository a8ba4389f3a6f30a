#!/usr/bin/env bash
# Builds the Debian package with CPack into a scratch directory and checks its name, its control
# fields, its contents and what lintian says of it.
# Usage: deb_package_test.sh CPACK BUILD_DIR
set -euo pipefail
# No grep -q at the end of a pipe here: it stops reading at the first match, the writer may then
# die of SIGPIPE, and pipefail turns a found line into a failure now and then.
cpack=$1 build=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}

failures=0
# Whether the first argument is one of the others: a loop, not a pipe into grep.
listed() {
  local wanted=$1 name
  shift
  for name in "$@"; do [ "$name" = "$wanted" ] && return 0; done
  return 1
}
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb="$work/out/vistrel_1.00-1_${arch}.deb"
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); made: $(cd "$work/out" && ls ./*.deb 2>/dev/null)"
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vistrel ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.00-1 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Section)" ] || fail "no Section"
maintainer=$(field Maintainer)
[[ "$maintainer" =~ ^[^@\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] ||
  fail "Maintainer is no name and address: $maintainer"
[[ "$maintainer" != *example.* ]] || fail "Maintainer is a placeholder: $maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Depends: what dpkg-shlibdeps found in the programs, plus the opener. The window systems' own
# libraries and nothing of a toolkit: the program carries its font and links its C++ runtime in.
depends=$(field Depends)
IFS=',' read -r -a entries <<<"$depends"
names=()
for entry in "${entries[@]}"; do
  entry=${entry# }
  names+=("${entry%% *}")
done
# Debian 13 renamed the libraries whose interface has a time_t in it (t64): either name will do.
for needed in libc6 libxcb1 libxcb-shm0 libxcb-randr0 libxcb-xkb1 libxkbcommon0 \
  libxkbcommon-x11-0 libwayland-client0 xdg-utils; do
  listed "$needed" "${names[@]}" || listed "${needed}t64" "${names[@]}" ||
    fail "Depends lacks $needed: $depends"
done
for name in "${names[@]}"; do
  case $name in
    *qt* | libgl* | libopengl* | libegl* | libicu* | libglib* | libdbus* | fonts-*)
      fail "Depends names $name: $depends" ;;
  esac
done
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"

# Contents: the program beside its Help folder, the link, vistrel-render, the desktop files, the
# man pages, the licence and the changelog.
dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/lib/vistrel/vistrel ./usr/lib/vistrel/Help/Index.htm ./usr/bin/vistrel-render \
  ./usr/share/applications/vistrel.desktop ./usr/share/icons/hicolor/32x32/apps/vistrel.png \
  ./usr/share/icons/hicolor/scalable/apps/vistrel.svg ./usr/share/man/man1/vistrel.1.gz \
  ./usr/share/man/man1/vistrel-render.1.gz ./usr/share/doc/vistrel/copyright \
  ./usr/share/doc/vistrel/changelog.Debian.gz; do
  grep -q " $path\$" "$work/contents" || fail "the package lacks $path"
done
grep -q '^-rwxr-xr-x .* ./usr/bin/vistrel-render$' "$work/contents" ||
  fail "usr/bin/vistrel-render is not an executable file"
grep -q ' ./usr/share/metainfo/[^/]*\.metainfo\.xml$' "$work/contents" || fail "no metainfo"
grep -q ' ./usr/bin/vistrel -> \.\./lib/vistrel/vistrel$' "$work/contents" ||
  fail "the package lacks the link usr/bin/vistrel -> ../lib/vistrel/vistrel"
if awk '{print $2}' "$work/contents" | grep -v '^root/root$' >/dev/null; then
  fail "files not owned by root"
fi

# Paths written at install time name /usr, not the staging directory.
dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/man/man1/vistrel.1.gz" | grep -F '/usr/lib/vistrel/Help/Index.htm' >/dev/null ||
  fail "the man page does not name /usr/lib/vistrel/Help/Index.htm"
if grep -rlF "$work" "$work/root" >/dev/null; then fail "the staging path leaked into the package"; fi
if zcat "$work/root"/usr/share/man/man1/*.gz | grep -F "$work" >/dev/null; then
  fail "the staging path leaked into a man page"
fi
changelog=$(zcat "$work/root/usr/share/doc/vistrel/changelog.Debian.gz")
[[ "$changelog" == "vistrel (1.00-1) "* ]] ||
  fail "the changelog does not start with 1.00-1: $changelog"
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "the changelog is not signed by $maintainer"

# lintian: no error, and no warning but those listed here with the reason they stay.
#   initial-upload-closes-no-bugs: a first upload to Debian closes its "intent to package" bug;
#   this package is built by the project itself and has no such bug to close.
accepted_warnings=(initial-upload-closes-no-bugs)
status=0
lintian --fail-on error "$deb" >"$work/lintian" 2>"$work/lintian.err" || status=$?
if [ $status -gt 1 ]; then
  cat "$work/lintian.err"
  fail "lintian could not check the package (status $status)"
fi
while IFS= read -r line; do
  case $line in
  E:*) fail "lintian: $line" ;;
  W:*)
    tag=$(awk '{print $3}' <<<"$line")
    listed "$tag" "${accepted_warnings[@]}" || fail "lintian: $line"
    ;;
  esac
done <"$work/lintian"

[ $failures -eq 0 ] || exit 1
echo "$(basename "$deb") OK; Installed-Size: $(field Installed-Size) kB; Depends: $depends"
