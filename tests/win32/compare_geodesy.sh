#!/usr/bin/env bash
# PROJ and GDAL as linked into the Windows programs, under Wine, against Debian's own on Linux:
# the same check program (tests/win32/geodesy_check.cpp), built for each, must print the same
# MapInfo clause and the same reading of a GeoTIFF, its world file and .aux.xml byte for byte,
# the same operation for each point, and the same transformed
# points to within MAX_ULPS units in the last place of each coordinate (4 unless given; the two
# systems' mathematical libraries may round a last bit differently). Prints how close they came.
#
# The Windows program runs from a copy in a folder with a Cyrillic name and blanks, with proj.db
# beside it, from another current folder, and with PROJ_DATA naming a folder that does not exist:
# so it must find proj.db beside itself, as the installed programs do. Without proj.db there the
# same copy must fail, which shows that nothing else could have stood in for it.
#   tests/win32/compare_geodesy.sh WINDOWS_GEODESY_CHECK_EXE [MAX_ULPS]
#                                  (WINEPREFIX set, wineboot done)
set -euo pipefail
cd "$(dirname "$0")/../.."
windows=$(realpath "$1")
max_ulps=${2:-4}
wine=${WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Linux twin: the same source against Debian's libproj and libgdal.
g++ -std=c++20 -O2 -I. tests/win32/geodesy_check.cpp files/program_folder.cpp \
  $(pkg-config --cflags --libs proj gdal) -o "$work/geodesy_check"
"$work/geodesy_check" >"$work/linux.out"

folder="$work/Карты и планы"
mkdir -p "$folder"
cp "$windows" "$folder/geodesy_check.exe"
if (cd / && PROJ_DATA='Z:\tabtransform-no-such-folder' "$wine" "$folder/geodesy_check.exe" \
      >"$work/alone.out" 2>"$work/alone.err"); then
  echo "DIFFERENT: the Windows check program found a proj.db without one beside it" >&2
  exit 1
fi
cp "$(dirname "$windows")/proj.db" "$folder/"
(cd / && PROJ_DATA='Z:\tabtransform-no-such-folder' "$wine" "$folder/geodesy_check.exe" \
   >"$work/windows.out") ||
  { echo "DIFFERENT: the Windows check program failed beside its proj.db" >&2; exit 1; }

python3 - "$work/linux.out" "$work/windows.out" "$max_ulps" <<'EOF'
import math
import sys

linux = open(sys.argv[1], "rb").read().split(b"\n")
windows = open(sys.argv[2], "rb").read().split(b"\n")
max_ulps = int(sys.argv[3])
if len(linux) != len(windows) or len(linux) < 4:
    sys.exit(f"DIFFERENT: {len(linux)} lines on Linux, {len(windows)} on Windows")
if linux[0] != windows[0]:
    sys.exit(f"DIFFERENT MapInfo clause:\n  Linux   {linux[0]!r}\n  Windows {windows[0]!r}")
print(f"same MapInfo clause of EPSG:28407: {linux[0].decode()}")
if linux[1] != windows[1]:
    sys.exit(f"DIFFERENT raster:\n  Linux   {linux[1]!r}\n  Windows {windows[1]!r}")
print(f"same raster: {linux[1].decode()}")

worst = 0.0
for l, w in zip(linux[2:-1], windows[2:-1]):
    l_point, l_op = l.decode().split(" | ")
    w_point, w_op = w.decode().split(" | ")
    if l_op != w_op:
        sys.exit(f"DIFFERENT operation for {l_point}:\n  Linux   {l_op}\n  Windows {w_op}")
    l_from, l_to = l_point.split(" -> ")
    w_from, w_to = w_point.split(" -> ")
    if l_from != w_from:
        sys.exit(f"DIFFERENT source points: {l_from} / {w_from}")
    for a, b in zip(map(float, l_to.split()), map(float, w_to.split())):
        ulps = abs(a - b) / math.ulp(max(abs(a), abs(b)))
        worst = max(worst, ulps)
        if ulps > max_ulps:
            sys.exit(f"DIFFERENT point {l_from}: {l_to} / {w_to} ({ulps:g} units in the last place)")
print(f"same operations; {len(linux) - 3} points within {worst:g} units in the last place "
      f"(at most {max_ulps} allowed)")
EOF
