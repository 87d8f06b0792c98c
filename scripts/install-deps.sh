#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing needs, and only those that are
# missing: when everything is there it returns at once and prints nothing.
#   scripts/install-deps.sh build|test|bench|package|windows
set -euo pipefail

# PROJ (with its database and grids, proj-data) and GDAL for the moves between coordinate systems.
build=(cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev libgcrypt20-dev librsvg2-bin
       fonts-urw-base35 libproj-dev proj-data libgdal-dev)
# dpkg-shlibdeps (dpkg-dev) and file compute the Debian package's dependencies.
package=("${build[@]}" dpkg-dev file)
test=("${package[@]}" ccache python3 googletest libgtest-dev clang-14 libclang-rt-14-dev xvfb xauth x11-utils
      imagemagick desktop-file-utils man-db python3-gdal gdal-bin proj-bin)
# The Windows programs: cross compiler, libgcrypt built for Windows, GoogleTest's sources, Wine
# to test them, NSIS for the setup, and the tools that make the icon and the zip; g++ and
# libgcrypt for the Linux command line they are compared with.
windows=(cmake make g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev googletest wine wine64 nsis
         librsvg2-bin imagemagick zip xvfb xauth x11-utils fonts-urw-base35 g++ libgcrypt20-dev)
bench=("${build[@]}" libbenchmark-dev proj-bin gawk mawk xvfb xauth x11-utils libx11-dev time
       python3-gdal gdal-bin)

case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${test[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  package) wanted=("${package[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  *) echo "usage: $0 build|test|bench|package|windows" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}; run this script as root to install them." >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
