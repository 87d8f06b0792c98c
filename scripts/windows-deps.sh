#!/usr/bin/env bash
# PROJ and GDAL (with the SQLite that PROJ keeps its database in) for the Windows programs: built
# from Debian's own source packages, the versions of the archive this machine uses, as static
# libraries with the mingw-w64 toolchain the programs are built with, into a cache folder keyed
# by the three source versions, the toolchain and this recipe. A later run with the same key finds
# the folder complete and returns at once; nothing but Debian's archive is reached.
#
# Prints the prefix (include/, lib/, share/proj/proj.db) as its only line on standard output, for
# cmake/windows-geodesy.cmake; what it does goes to standard error.
#   prefix=$(scripts/windows-deps.sh)
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTABTRANSFORM_WINDOWS_GEODESY_PREFIX="$prefix"
#
# The cache: $TABTRANSFORM_WINDOWS_DEPS_CACHE, else $XDG_CACHE_HOME/tabtransform/windows-deps,
# else /var/cache/tabtransform/windows-deps. Parallel jobs: $TABTRANSFORM_WINDOWS_DEPS_JOBS, else
# nproc. The cold build's times, per library, are kept in <prefix>/build-times.txt.
#
# What is built (docs/windows.md says why):
#   SQLite  the amalgamation, made by SQLite's own build with the native compiler, then compiled
#           for Windows: thread-safe, R*Tree and column metadata on.
#   PROJ    no network (no curl), no TIFF grids, no programs; proj.db made with the native
#           sqlite3 program.
#   GDAL    no optional raster or vector driver but MapInfo; its internal TIFF, GeoTIFF, zlib and
#           JSON-C; PAM (.aux.xml) on; no programs, no bindings, no external library but PROJ.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
log() { echo "windows-deps: $*" >&2; }

scripts/install-deps.sh windows-deps >&2

triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix

# A deb-src entry for each Debian archive this machine takes binary packages from, in a file of
# its own, so that the machine's own entries stay as they are.
apt_sources=/etc/apt/sources.list.d
have_deb_src() {
  grep -qsE '^[[:space:]]*Types:.*\<deb-src\>' "$apt_sources"/*.sources ||
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list "$apt_sources"/*.list
}
add_deb_src() {
  local stanzas lines f
  # deb822 files: each stanza of type deb for a Debian archive, as deb-src.
  stanzas=$(for f in "$apt_sources"/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled:[ \t]*no/ {
           n = split($0, line, "\n"); binary = 0; out = ""
           for (i = 1; i <= n; i++) {
             if (line[i] ~ /^Types:/) {
               binary = (" " substr(line[i], 7) " ") ~ /[ \t]deb[ \t]/
               line[i] = "Types: deb-src"
             }
             out = out line[i] "\n"
           }
           if (binary) print substr(out, 1, length(out) - 1)
         }' "$f"
  done)
  # One-line entries, where the machine still has them.
  lines=$(sed -nE 's/^[[:space:]]*deb([[:space:]].*debian.*)$/deb-src\1/p' \
            /etc/apt/sources.list "$apt_sources"/*.list 2>/dev/null || true)
  if [ -z "$stanzas" ] && [ -z "$lines" ]; then
    log "no Debian archive found in $apt_sources or /etc/apt/sources.list"
    exit 1
  fi
  [ -z "$stanzas" ] || printf '%s\n' "$stanzas" >"$apt_sources/tabtransform-deb-src.sources"
  [ -z "$lines" ] || printf '%s\n' "$lines" >"$apt_sources/tabtransform-deb-src.list"
  log "added deb-src entries in $apt_sources/tabtransform-deb-src.*"
}

# The version of a source package that `apt-get source` would fetch, from its .dsc name.
source_version() {
  apt-get source --print-uris -qq "$1" 2>/dev/null |
    awk -v pkg="$1" '$2 ~ "^" pkg "_.*[.]dsc$" {
      v = $2; sub("^" pkg "_", "", v); sub(/[.]dsc$/, "", v); print v; exit
    }'
}
versions() {
  sqlite_version=$(source_version sqlite3)
  proj_version=$(source_version proj)
  gdal_version=$(source_version gdal)
  [ -n "$sqlite_version" ] && [ -n "$proj_version" ] && [ -n "$gdal_version" ]
}

if ! have_deb_src; then
  [ "$(id -u)" -eq 0 ] || { log "no deb-src entry; run this script as root to add one"; exit 1; }
  add_deb_src
  apt-get update -qq >&2
fi
if ! versions; then
  [ "$(id -u)" -eq 0 ] || { log "no source index; run this script as root"; exit 1; }
  apt-get update -qq >&2
  versions || { log "the archive has no source of sqlite3, proj or gdal"; exit 1; }
fi

# The key: what the libraries are made of and with. The recipe is this script and the toolchain
# file; the toolchain is the cross compiler's and the mingw-w64 runtime's package versions.
toolchain_packages=$(dpkg-query -W -f='${Package}=${Version}\n' g++-mingw-w64-x86-64-posix \
                     gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev 2>/dev/null | sort)
recipe=$(cat scripts/windows-deps.sh cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-12)
toolchain=$(printf '%s\n%s\n' "$toolchain_packages" "$recipe" | sha256sum | cut -c1-12)
gcc_version=$($cc -dumpfullversion)
key="sqlite3-${sqlite_version}_proj-${proj_version}_gdal-${gdal_version}_mingw-gcc-${gcc_version}-${toolchain}"

cache=${TABTRANSFORM_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-/var/cache}/tabtransform/windows-deps}
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build at a time per cache; whoever waited finds the folder complete.
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs=${TABTRANSFORM_WINDOWS_DEPS_JOBS:-$(nproc)}
log "building $key with -j$jobs (nproc $(nproc)) into $prefix"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
work=$(mktemp -d "$cache/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
logs=$prefix/logs
mkdir -p "$logs"

# Sources, with Debian's patches applied, as `apt-get source` unpacks them. Pinned to the
# versions the key names.
(cd "$work" && apt-get source -qq "sqlite3=$sqlite_version" "proj=$proj_version" \
   "gdal=$gdal_version") >"$logs/source.log" 2>&1 ||
  { cat "$logs/source.log" >&2; exit 1; }
sqlite_src=$(echo "$work"/sqlite3-*/)
proj_src=$(echo "$work"/proj-*/)
gdal_src=$(echo "$work"/gdal-*/)

# The project's toolchain, made to find the libraries built here first and to run nothing
# under Wine while configuring.
cat >"$work/toolchain.cmake" <<EOF
include($root/cmake/mingw-w64-x86_64.cmake)
list(PREPEND CMAKE_FIND_ROOT_PATH $prefix)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
EOF

build_sqlite() {
  mkdir -p "$work/sqlite" && cd "$work/sqlite"
  "$sqlite_src/configure" --disable-tcl --disable-readline
  make -j"$jobs" sqlite3.c sqlite3.h sqlite3ext.h
  $cc -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_COLUMN_METADATA \
    -c sqlite3.c -o sqlite3.o
  $triplet-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
}

build_proj() {
  cmake -S "$proj_src" -B "$work/proj" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DBUILD_APPS=OFF -DENABLE_TIFF=OFF -DENABLE_CURL=OFF \
    -DSQLITE3_INCLUDE_DIR="$prefix/include" -DSQLITE3_LIBRARY="$prefix/lib/libsqlite3.a" \
    -DEXE_SQLITE3="$(command -v sqlite3)"
  cmake --build "$work/proj" -j"$jobs"
  cmake --install "$work/proj"
}

build_gdal() {
  cmake -S "$gdal_src" -B "$work/gdal" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    -DBUILD_APPS=OFF -DBUILD_PYTHON_BINDINGS=OFF -DBUILD_JAVA_BINDINGS=OFF \
    -DBUILD_CSHARP_BINDINGS=OFF -DENABLE_PAM=ON \
    -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_INTERNAL_LIBS=OFF \
    -DGDAL_USE_TIFF_INTERNAL=ON -DGDAL_USE_GEOTIFF_INTERNAL=ON -DGDAL_USE_ZLIB_INTERNAL=ON \
    -DGDAL_USE_JSONC_INTERNAL=ON \
    -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF \
    -DOGR_ENABLE_DRIVER_MITAB=ON \
    -DPROJ_DIR="$prefix/lib/cmake/proj"
  cmake --build "$work/gdal" -j"$jobs"
  cmake --install "$work/gdal"
}

# Each library's cold build: wall, user and system CPU seconds, with the jobs and cores used.
printf '# library wall_s user_s sys_s jobs nproc\n' >"$prefix/build-times.txt"
TIMEFORMAT='%R %U %S'
for lib in sqlite proj gdal; do
  log "$lib"
  if ! { time { (build_$lib) >"$logs/$lib.log" 2>&1; }; } 2>"$work/$lib.time"; then
    tail -n 40 "$logs/$lib.log" >&2
    log "$lib failed; the whole log is $logs/$lib.log"
    exit 1
  fi
  echo "$lib $(cat "$work/$lib.time") $jobs $(nproc)" >>"$prefix/build-times.txt"
done
for f in lib/libsqlite3.a lib/libproj.a lib/libgdal.a share/proj/proj.db include/proj.h \
         include/gdal.h include/ogr_srs_api.h; do
  [ -f "$prefix/$f" ] || { log "$f was not installed"; exit 1; }
done
printf 'sqlite3 %s\nproj %s\ngdal %s\n%s\n' "$sqlite_version" "$proj_version" "$gdal_version" \
  "$toolchain_packages" >"$prefix/versions.txt"
touch "$prefix/.complete"
sed 's/^/windows-deps: /' "$prefix/build-times.txt" >&2
echo "$prefix"
