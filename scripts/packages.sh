# Debian packages, by what needs them. Sourced by run.sh and test.sh.
# shellcheck disable=SC2034
RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev qt6-wayland fonts-liberation xdg-utils)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-utils
  x11-xserver-utils libx11-dev libxtst-dev python3
  desktop-file-utils appstream man-db dpkg-dev
  clang libclang-rt-14-dev weston)
