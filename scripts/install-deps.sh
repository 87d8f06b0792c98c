#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing needs, and only those that are
# missing: when everything is there it returns at once and prints nothing.
#   scripts/install-deps.sh build|test|bench|package|windows|windows-deps
set -euo pipefail

# PROJ (with its database and grids, proj-data) and GDAL for the moves between coordinate systems.
# qt6-l10n-tools and qt6-tools-dev build the window's translation; qt6-translations-l10n holds
# Qt's own, which the window loads for its file dialog and message boxes.
build=(cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev libgcrypt20-dev librsvg2-bin
       fonts-urw-base35 libproj-dev proj-data libgdal-dev qt6-l10n-tools qt6-tools-dev
       qt6-translations-l10n)
# dpkg-shlibdeps (dpkg-dev) and file compute the Debian package's dependencies.
package=("${build[@]}" dpkg-dev file)
test=("${package[@]}" ccache python3 googletest libgtest-dev clang-14 libclang-rt-14-dev xvfb xauth x11-utils
      imagemagick desktop-file-utils man-db python3-gdal gdal-bin proj-bin)
# PROJ, SQLite and GDAL for the Windows programs (scripts/windows-deps.sh): Debian's source
# packages unpacked by dpkg-source (dpkg-dev), the cross compiler, the native compiler and Tcl
# that make SQLite's single source file, the native sqlite3 program that makes proj.db; and
# Debian's PROJ and GDAL for the Linux twin of their check (tests/win32/compare_geodesy.sh).
windows_deps=(cmake make dpkg-dev xz-utils g++-mingw-w64-x86-64-posix gcc tcl sqlite3
              g++ pkg-config libproj-dev libgdal-dev python3 gdal-bin)
# The Windows programs: cross compiler, libgcrypt built for Windows, GoogleTest's sources, Wine
# to test them, NSIS for the setup, and the tools that make the icon and the zip; PROJ, SQLite
# and GDAL built for them (windows_deps); g++, libgcrypt, PROJ with its database and GDAL for the
# Linux command line they are compared with.
windows=(cmake make g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev googletest wine wine64 nsis
         librsvg2-bin imagemagick zip xvfb xauth x11-utils xdotool fonts-urw-base35 g++
         libgcrypt20-dev "${windows_deps[@]}" proj-data)
bench=("${build[@]}" libbenchmark-dev proj-bin gawk mawk xvfb xauth x11-utils libx11-dev time
       python3-gdal gdal-bin)

case "${1:-build}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${test[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  package) wanted=("${package[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  windows-deps) wanted=("${windows_deps[@]}") ;;
  *) echo "usage: $0 build|test|bench|package|windows|windows-deps" >&2; exit 2 ;;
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
