# Debian packages, by what needs them. Sourced by run.sh and test.sh.
# shellcheck disable=SC2034
# What the programs are built with (Python writes the icon's pixels into the program), with
# GoogleTest and Xlib for the tests that need no more than these.
RUN_PACKAGES=(cmake ninja-build g++ xdg-utils libgtest-dev libx11-dev libxcb1-dev python3
  libxkbcommon-dev pkg-config libwayland-dev libxcb-shm0-dev libpng-dev libwayland-bin
  wayland-protocols zlib1g-dev libstb-dev libxcb-randr0-dev libxcb-xkb-dev libxkbcommon-x11-dev)
# The tests' private X server, screenshots and desktop D-Bus calls are written with Qt (whose
# CMake files want the GL headers); the programs themselves link none of it.
TEST_PACKAGES=(qt6-base-dev libgl-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
  imagemagick x11-utils x11-xserver-utils x11-xkb-utils libxtst-dev dbus-x11
  desktop-file-utils appstream man-db dpkg-dev file lintian
  clang libclang-rt-dev weston sway wtype grim)
# Window managers for the X11 cases that run under one: with EWMH full screen, and without.
TEST_PACKAGES+=(openbox twm)
# The bench's Damage probe (bench/run.sh): what a compositor is told of each frame.
TEST_PACKAGES+=(libxdamage-dev)
# Headless GNOME Shell and KWin for the desktop cases of the Wayland tests, which run on the
# releases whose desktops they were made on, unless VISTREL_DESKTOP_TESTS=0: Debian 12 (GNOME
# Shell 43, KWin 5.27, kscreen-doctor on Qt 5) and Debian 13 (GNOME Shell 48, KWin 6, which shows
# its output on Xvfb from TEST_PACKAGES); on another release only with VISTREL_DESKTOP_TESTS=1.
# About 640 MB installed on Debian 12 (gnome-shell 408 MB, KWin and kscreen-doctor 217 MB, the
# rest small).
DESKTOP_TESTS=OFF
grep -qsE '^1[23]\.' /etc/debian_version && DESKTOP_TESTS=ON
case ${VISTREL_DESKTOP_TESTS:-} in
  1) DESKTOP_TESTS=ON ;;
  0) DESKTOP_TESTS=OFF ;;
esac
DESKTOP_TEST_PACKAGES=()
if [ $DESKTOP_TESTS = ON ]; then
  DESKTOP_TEST_PACKAGES=(gnome-shell kwin-wayland plasma-wayland-protocols libglib2.0-bin
    dbus-daemon)
  if grep -qs '^12\.' /etc/debian_version; then
    DESKTOP_TEST_PACKAGES+=(libkf5screen-bin qtwayland5)
  else
    # kscreen-doctor is a Qt 6 program there, and speaks Wayland through Qt's plugin.
    DESKTOP_TEST_PACKAGES+=(libkscreen-bin qt6-wayland)
  fi
fi
# The Windows program, cross-compiled, and its tests under wine (test.sh's windows suite).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine)
# The browser program: emscripten builds it, Debian's chromium runs its test through puppeteer
# (npm). Some node builds bring npm along (NodeSource's); Debian's is a package of its own.
TEST_PACKAGES+=(emscripten chromium nodejs)
command -v npm >/dev/null 2>&1 || TEST_PACKAGES+=(npm)
