#!/usr/bin/env bash
# The Windows command-line program under Wine against the Linux one: on the same files and
# parameters, --dry-run and --angles give the same bytes on standard output, the same lines on
# standard error and the same exit status; a real run leaves the same bytes in the files, and
# --plot the same picture. Each side keeps its journal of runs in a state folder of its own.
#
# With --geodesy, moves between coordinate systems as well (both programs built with PROJ and
# GDAL): control points, clauses, `crs` and the refusals byte for byte; the 17-digit fitted terms
# of world files and .aux.xml files so close that the pixels they place agree within 4 units in
# the last place of their coordinates (the two systems' mathematical libraries may round a last
# bit of PROJ's points differently, and a fit spreads it); GeoTIFFs moved between systems by what
# GDAL reads of them, with the same tolerance, and taken back by --undo. Prints how close they
# came.
#   tests/win32/compare_cli.sh [--geodesy] LINUX_CLI WINDOWS_CLI_EXE
#                              (WINEPREFIX set, wineboot done)
set -euo pipefail
geodesy=no
if [ "${1:-}" = --geodesy ]; then
  geodesy=yes
  shift
fi
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=${WINE:-wine}
max_ulps=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Line breaks of every kind, Windows-1251 bytes, a 400-digit coordinate, coordinates that need the
# exact 80-bit reading ("0.1"), and a Cyrillic name with blanks.
make_files() {
  local dir=$1
  mkdir -p "$dir"
  printf '!table\r\n!version 300\r\n!charset WindowsCyrillic\n\nDefinition Table\r  File "\xcf\xeb\xe0\xed 1.tif"\r\n  Type "RASTER"\r\n  (7400123.1,5200456.7) (0,0) Label "\xd2\xee\xf7\xea\xe0 1",\r\n  (7400223.15,5200556.25) (4000,0) Label "Pt 2",\n  (0.1,0.7) (4000,3000) Label "Pt 3"\r\n  Units "m"\r\n' >"$dir/План участка 1.TAB"
  printf '  (1,2) (0,0)\n\r  (%s.5,3) (1,1)\n  (-0,-0.0000001) (2,2)' "$(printf '9%.0s' $(seq 400))" >"$dir/b.tab"
  printf 'no control points\r\n' >"$dir/c.Tab"
  printf '  (1,2) (0,0)\r\n' >"$dir/plan.txt"
}

failures=0
fixtures=make_files  # what each comparison starts from
windows_proj_data=""  # PROJ_DATA for the Windows program, when set
# The two runs of one comparison, each in a fresh copy of the fixtures; sets ls and ws.
run_both() {
  rm -rf "$work/l" "$work/w"
  "$fixtures" "$work/l"
  "$fixtures" "$work/w"
  ls=0
  ws=0
  (cd "$work/l" && XDG_STATE_HOME="$work/state" "$linux" "$@" >"$work/l.out" 2>"$work/l.err") || ls=$?
  (cd "$work/w" && ${windows_proj_data:+env PROJ_DATA=$windows_proj_data} "$wine" "$windows" "$@" \
     >"$work/w.out" 2>"$work/w.err") || ws=$?
}

compare() {
  local name=$1
  shift
  run_both "$@"
  local same=yes
  cmp -s "$work/l.out" "$work/w.out" || same=no
  cmp -s "$work/l.err" "$work/w.err" || same=no
  [ "$ls" = "$ws" ] || same=no
  for f in "$work/l"/*; do
    cmp -s "$f" "$work/w/$(basename "$f")" || same=no
  done
  [ "$(ls -A "$work/l" | sort)" = "$(ls -A "$work/w" | sort)" ] || same=no
  if [ "$same" = yes ]; then
    echo "same: $name ($(wc -c <"$work/l.out") bytes out, status $ls)"
  else
    echo "DIFFERENT: $name (status $ls / $ws)"
    diff <(od -c "$work/l.out") <(od -c "$work/w.out") | head -20 || true
    diff "$work/l.err" "$work/w.err" | head -20 || true
    failures=$((failures + 1))
  fi
}

params=(--from-station 7400123.1,5200456.7 --from-sight 7400223.15,5200556.25
        --to-station 1000,2000 --to-sight 1100.5,2099.75)
compare "dry run, rounding 2" "${params[@]}" --digits 2 --dry-run "План участка 1.TAB" b.tab c.Tab plan.txt
compare "dry run, no rounding given" --from-station 0.1,0.7 --to-station 0.3,0.2 --dry-run "План участка 1.TAB" b.tab
compare "dry run, rotation only, rounding 5" --rotation 33.3333333 --digits 5 --dry-run "План участка 1.TAB"
compare "angles" "${params[@]}" --angles
compare "angles from the reduced direction" --from-sight 3,4 --direction 12.5 --angles
compare "rounding that is not a number" --digits abc --dry-run "План участка 1.TAB"
compare "rewrite in place" "${params[@]}" --digits 3 "План участка 1.TAB" b.tab c.Tab plan.txt missing.TAB
compare "rejected parameter" --rotation 1e400 --angles
compare "picture of before and after" "${params[@]}" --digits 2 --plot "до и после.svg" "План участка 1.TAB" b.tab c.Tab
compare "picture with a rotation only" --rotation 33.3333333 --digits 1 --plot plan.svg "План участка 1.TAB"

if [ "$geodesy" = yes ]; then
  # Tables in their own systems (the clauses GDAL writes for EPSG:28407 and EPSG:32637), tables
  # in a local frame, one without a clause and one with none on the Earth; 60 control points each
  # (a fixed sequence of pseudo-random numbers, the same on every run).
  table() {  # FILE CLAUSE X0 Y0 SPAN [COUNT]
    awk -v clause="$2" -v x0="$3" -v y0="$4" -v span="$5" -v count="${6:-60}" 'BEGIN {
      seed = 20
      printf "!table\r\n!version 300\r\n!charset WindowsCyrillic\r\n\r\nDefinition Table\r\n"
      printf "  File \"sheet.tif\"\r\n  Type \"RASTER\"\r\n"
      for (i = 1; i <= count; i++) {
        seed = (seed * 16807) % 2147483647; x = x0 + span * seed / 2147483647
        seed = (seed * 16807) % 2147483647; y = y0 + span * seed / 2147483647
        printf "  (%.3f,%.3f) (%d,%d) Label \"Pt %d\"%s\r\n", x, y, 10 * i, 7 * i, i,
               i < count ? "," : ""
      }
      if (clause != "") printf "  %s\r\n", clause
      printf "  Units \"m\"\r\n"
    }' >"$1"
  }
  crs_template=$work/crs-template
  mkdir -p "$crs_template"
  (
    cd "$crs_template"
    table gk7.tab 'CoordSys Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0' \
      7300000 5000000 400000
    table utm37.tab 'CoordSys Earth Projection 8, 104, "m", 39, 0, 0.9996, 500000, 0' \
      200000 4000000 600000
    table lambert.tab 'CoordSys NonEarth Units "m"' 150000 6150000 900000
    table local.tab 'CoordSys NonEarth Units "m"' 0 0 5000 20
    table nonearth.tab 'CoordSys NonEarth Units "m"' 1 2 1 1
    table bare.tab '' 1 2 1 1
    # Rasters whose size GDAL reads (400 x 300), with their sidecars: a world file whose system
    # is in its raster's .aux.xml, an .aux.xml with a geotransform, one with GCPs, and a world
    # file so coarse that a move into degrees cannot be affine within a hundredth of a pixel.
    for tif in scan.tif fitted.tif gcps.tif big.tif; do
      convert -size 400x300 xc:black -depth 8 -type Grayscale -compress none "$tif"
    done
    printf '2.5\r\n0\r\n0\r\n-2.5\r\n7410001.25\r\n6205000.75\r\n' >scan.tfw
    printf '<PAMDataset>\n  <SRS>EPSG:28407</SRS>\n</PAMDataset>\n' >scan.tif.aux.xml
    printf '<PAMDataset>\n  <SRS>EPSG:28407</SRS>\n  <GeoTransform>%s</GeoTransform>\n</PAMDataset>\n' \
      ' 7.41e+06, 2.5, 0, 6.205e+06, 0, -2.5' >fitted.tif.aux.xml
    {
      printf '<PAMDataset>\n  <GCPList Projection="EPSG:28407">\n'
      for i in 0 1 2 3 4; do
        printf '    <GCP Id="%d" Pixel="%d" Line="%d" X="%d.125" Y="%d.375" />\n' \
          "$i" $((10 * i)) $((7 * i)) $((7400000 + 1000 * i)) $((6200000 + 700 * i))
      done
      printf '  </GCPList>\n</PAMDataset>\n'
    } >gcps.tif.aux.xml
    printf '1000\n0\n0\n-1000\n7300000\n6800000\n' >big.tfw
    # Cyrillic names with blanks: the systems of such files are read too.
    cp gk7.tab "Лист 7.tab"
    cp scan.tif "Скан листа.tif"
    cp scan.tfw "Скан листа.tfw"
    cp scan.tif.aux.xml "Скан листа.tif.aux.xml"
    # GeoTIFFs with their own georeferencing, written in place by both programs: one with a
    # geotransform, one with GCPs.
    gdal_translate -q -a_srs EPSG:32637 -a_ullr 499000 6202000 499200 6201850 scan.tif sheet.tif
    gdal_translate -q -a_srs EPSG:28407 -gcp 0 0 7400000.125 6200000.375 \
      -gcp 400 0 7401000.25 6200010.5 -gcp 0 300 7399990.75 6199250.625 \
      -gcp 400 300 7400990.5 6199260.875 scan.tif "Точки листа.tif"
  )
  crs_files() { cp -R "$crs_template" "$1"; }
  fixtures=crs_files

  # A key alone needs nothing of PROJ and GDAL: the program without its DLL beside it does the
  # same key run, and a move names the DLL it lacks.
  alone="$work/alone"
  mkdir -p "$alone"
  cp "$windows" "$alone/"
  rm -rf "$work/w"
  make_files "$work/w"
  key=(--rotation 33.3333333 --digits 5 --dry-run "План участка 1.TAB")
  if ! (cd "$work/w" && "$wine" "$windows" "${key[@]}" >"$work/with.out" 2>&1 &&
        "$wine" "$alone/$(basename "$windows")" "${key[@]}" >"$work/w.out" 2>&1) ||
     ! cmp -s "$work/with.out" "$work/w.out"; then
    echo "DIFFERENT: a key run of the Windows program without its DLL"
    failures=$((failures + 1))
  fi
  rm -rf "$work/w"
  crs_files "$work/w"
  if (cd "$work/w" && "$wine" "$alone/$(basename "$windows")" --to-crs EPSG:28408 gk7.tab \
        >"$work/w.out" 2>&1) || ! grep -q 'tabtransform-geodesy.dll' "$work/w.out"; then
    echo "DIFFERENT: a move of the Windows program without its DLL: $(cat "$work/w.out")"
    failures=$((failures + 1))
  else
    echo "same: a key run without the DLL; a move without it refused"
  fi

  # The Windows program runs from a copy in a folder with a Cyrillic name and blanks, its DLL
  # and the writer of GeoTIFFs beside it, with PROJ_DATA naming a folder that does not exist: it must find proj.db beside
  # itself, as the installed programs do. Without proj.db there it knows no EPSG code, so
  # nothing else on the machine stood in for the one it ships with.
  apart="$work/Программы и карты"
  mkdir -p "$apart"
  built=$(dirname "$windows")
  cp "$windows" "$built/tabtransform-geodesy.dll" "$built/tabtransform-geotiff-writer.exe" "$apart/"
  windows="$apart/$(basename "$windows")"
  windows_proj_data='Z:\tabtransform-no-such-folder'
  rm -rf "$work/w"
  crs_files "$work/w"
  if (cd "$work/w" && PROJ_DATA=$windows_proj_data "$wine" "$windows" --to-crs EPSG:28408 \
        --dry-run gk7.tab >"$work/w.out" 2>&1); then
    echo "DIFFERENT: the Windows program read a system without proj.db beside it"
    failures=$((failures + 1))
  fi
  cp "$built/proj.db" "$apart/"

  compare "crs FILE" crs gk7.tab utm37.tab nonearth.tab bare.tab scan.tfw fitted.tif.aux.xml \
    missing.tab "Лист 7.tab" "Скан листа.tfw" "Скан листа.tif.aux.xml"
  compare "--from-crs FILE, Cyrillic names" --from-crs "Лист 7.tab" --to-crs EPSG:28408 \
    --digits 3 lambert.tab
  compare "GK zone 7 -> zone 8, dry run" --to-crs EPSG:28408 --digits 3 --dry-run gk7.tab
  compare "GK zone 7 -> zone 8" --to-crs EPSG:28408 --digits 3 gk7.tab
  compare "UTM 37N -> 38N" --to-crs EPSG:32638 --digits 3 utm37.tab
  compare "Lambert-93 -> RGF93 geographic, 9 decimals" --from-crs EPSG:2154 --to-crs EPSG:4171 \
    --digits 9 lambert.tab
  compare "SK-42 GK zone 7 -> UTM 37N on WGS 84 (datum shift)" --from-crs EPSG:28407 \
    --to-crs EPSG:32637 --digits 3 gk7.tab
  compare "a key, then a move" --from-station 0,0 --to-station 7400000,6200000 \
    --from-crs EPSG:28407 --to-crs EPSG:32637 --digits 3 local.tab
  compare "a GeoTIFF, key run" --to-station 100,-50 --rotation 0.5 --digits 2 sheet.tif
  compare "GeoTIFFs, key run: GCPs, and a .tif without georeferencing skipped" \
    --to-station 100,-50 --rotation 0.5 --digits 2 "Точки листа.tif" scan.tif
  compare "the picture of a move" --to-crs EPSG:32637 --digits 2 --plot move.svg gk7.tab
  compare "refused: no source system" --to-crs EPSG:32637 --digits 3 gk7.tab nonearth.tab bare.tab
  compare "refused: a ballpark pair" --to-crs "+proj=utm +zone=37 +ellps=WGS84 +units=m +type=crs" \
    gk7.tab
  compare "refused: a target MapInfo cannot express" \
    --to-crs "+proj=geos +h=35785831 +lon_0=0 +datum=WGS84 +type=crs" --allow-ballpark gk7.tab
  compare "refused: a misfit over --max-error" --to-crs EPSG:4326 --from-crs EPSG:28407 \
    --max-error 0.01 gk7.tab big.tfw
  compare "refused: a system that cannot be read" --to-crs EPSG:99999999 gk7.tab

  # The fitted terms. The points a fit is made of come from PROJ, whose sines and arctangents
  # the two systems' mathematical libraries may round a last bit apart; a least-squares slope
  # over 441 such points then differs in more than its last bit, tens of units in its own last
  # place, thousands for a pixel size in degrees, and yet places every pixel of the image within
  # a small fraction of a unit in the last place of its coordinates. So: every byte the same but
  # the digits of numbers; a number that differs moves a pixel of the image (at most the image's
  # 400 pixels from the origin) by at most max_ulps units in the last place of the largest
  # coordinate of its file. That distance and the largest difference of a term are printed, the
  # largest of each at the end.
  worst_position=0
  worst_term=0
  compare_fitted() {
    local name=$1
    shift
    run_both "$@"
    local files=(l.out w.out l.err w.err) f verdict=""
    for f in "$work/l"/*; do
      if [[ $f == *.tif ]] && ! cmp -s "$f" "$work/w/$(basename "$f")"; then
        # A GeoTIFF each program wrote: what GDAL reads of it, as text.
        geotiff_text "$f" "$work/l/$(basename "$f").txt"
        geotiff_text "$work/w/$(basename "$f")" "$work/w/$(basename "$f").txt"
      fi
    done
    for f in "$work/l"/*; do
      [[ $f == *.tif && -f $f.txt ]] && continue
      files+=("l/$(basename "$f")" "w/$(basename "$f")")
    done
    if [ "$ls" = "$ws" ] && [ "$(ls -A "$work/l" | sort)" = "$(ls -A "$work/w" | sort)" ] &&
       verdict=$(cd "$work" && python3 -c "$close_enough" "$max_ulps" 400 "${files[@]}" 2>&1); then
      set -- $verdict
      echo "same: $name (pixels within $1 units in the last place of their coordinates;" \
           "terms within $2; status $ls)"
      worst_position=$(python3 -c "print('%g' % max($worst_position, $1))")
      worst_term=$(python3 -c "print('%g' % max($worst_term, $2))")
    else
      echo "DIFFERENT: $name (status $ls / $ws) $verdict"
      diff "$work/l.err" "$work/w.err" | head -20 || true
      failures=$((failures + 1))
    fi
  }
  # What GDAL reads of a GeoTIFF's own georeferencing, one line each: the geotransform and each
  # GCP in 17 digits, the systems' WKT, the pixels' checksum. Nothing is written beside the file.
  geotiff_text() {  # GEOTIFF TEXT
    GDAL_PAM_ENABLED=NO /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from osgeo import gdal
gdal.UseExceptions()
d = gdal.OpenEx(sys.argv[1], gdal.OF_RASTER, allowed_drivers=["GTiff"],
                open_options=["GEOREF_SOURCES=INTERNAL"])
with open(sys.argv[2], "w") as out:
    transform = d.GetGeoTransform(can_return_null=True)
    out.write("geotransform %s\n" % (" ".join("%.17g" % v for v in transform) if transform else "none"))
    out.write("system %s\n" % d.GetProjectionRef())
    out.write("gcp system %s\n" % d.GetGCPProjection())
    for g in d.GetGCPs():
        out.write("gcp %.17g %.17g %.17g %.17g\n" % (g.GCPPixel, g.GCPLine, g.GCPX, g.GCPY))
    out.write("checksum %d\n" % d.GetRasterBand(1).Checksum())
PY
  }
  # Pairs of files, Linux's then Windows': the same bytes around their numbers; prints the largest
  # distance a differing number makes at EXTENT pixels, in units in the last place of the file's
  # largest number, and the largest difference of two numbers.
  close_enough='
import math, re, sys
number = re.compile(rb"-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?")
max_ulps, extent = int(sys.argv[1]), float(sys.argv[2])
position = term = 0.0
names = sys.argv[3:]
for linux, windows in zip(names[0::2], names[1::2]):
    a, b = open(linux, "rb").read(), open(windows, "rb").read()
    if number.sub(b"#", a) != number.sub(b"#", b):
        sys.exit(linux + ": differs in more than its numbers")
    pairs = list(zip(number.findall(a), number.findall(b)))
    scale = max([abs(float(x)) for x, _ in pairs] + [0.0])
    for x, y in pairs:
        if x != y:
            u, v = float(x), float(y)
            moved = abs(u - v) * extent / math.ulp(scale)
            if moved > max_ulps:
                sys.exit("%s: %s / %s move a pixel %g units in the last place of %g"
                         % (linux, x.decode(), y.decode(), moved, scale))
            position = max(position, moved)
            term = max(term, abs(u - v))
print("%.3g %.3g" % (position, term))
'
  compare_fitted "a world file, fitted" --to-crs EPSG:32637 --digits 3 scan.tfw
  compare_fitted "a world file, fitted, dry run" --to-crs EPSG:32637 --digits 3 --dry-run scan.tfw
  compare_fitted "a world file with a Cyrillic name" --to-crs EPSG:32637 --digits 3 \
    "Скан листа.tfw"
  compare_fitted "auxiliary files: a geotransform fitted, GCPs moved" --to-crs EPSG:32637 \
    --digits 3 fitted.tif.aux.xml gcps.tif.aux.xml
  compare_fitted "a misfit allowed" --to-crs EPSG:4326 --from-crs EPSG:28407 --max-error 1000 \
    --digits 9 big.tfw
  compare_fitted "GeoTIFFs moved between systems: a geotransform fitted, GCPs moved" \
    --to-crs EPSG:32638 --digits 3 sheet.tif "Точки листа.tif"
  compare_fitted "GeoTIFFs moved between systems, dry run" --to-crs EPSG:32638 --digits 3 \
    --dry-run sheet.tif "Точки листа.tif"
  # The move taken back, on each side from its own journal: GDAL reads each GeoTIFF as it was.
  compare_fitted "GeoTIFFs moved between systems, for the undo" --to-crs EPSG:32638 --digits 3 \
    sheet.tif "Точки листа.tif"
  undone=yes
  (cd "$work/l" && XDG_STATE_HOME="$work/state" "$linux" --undo >/dev/null 2>&1) || undone=no
  (cd "$work/w" && "$wine" "$windows" --undo >/dev/null 2>&1) || undone=no
  for side in l w; do
    for f in sheet.tif "Точки листа.tif"; do
      geotiff_text "$work/$side/$f" "$work/$side-undone.txt"
      geotiff_text "$crs_template/$f" "$work/template.txt"
      cmp -s "$work/$side-undone.txt" "$work/template.txt" || undone=no
    done
  done
  if [ "$undone" = yes ]; then
    echo "same: GeoTIFFs moved between systems, then --undo: each as it was"
  else
    echo "DIFFERENT: GeoTIFFs moved between systems, then --undo"
    failures=$((failures + 1))
  fi
  echo "fitted terms: pixels placed within $worst_position units in the last place of their" \
       "coordinates (at most $max_ulps allowed); terms within $worst_term of each other"
fi
[ "$failures" -eq 0 ] || { echo "$failures comparisons differ" >&2; exit 1; }
