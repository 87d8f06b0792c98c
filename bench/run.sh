#!/usr/bin/env bash
# Builds a Release build in build-bench/, runs every benchmark and prints one table.
#   bash bench/run.sh
# The machine is shared and noisy, so every comparison is made side by side: each round runs all
# contenders of a benchmark once, in turn, and a figure is the median over the rounds (a ratio is
# the median of the per-round ratios). Settings, from the environment:
#   BENCH_ROUNDS (5)  BENCH_LINES (1000000)  BENCH_FILES (10000)  BENCH_STARTS (10)
#   BENCH_GEOTIFFS (1000)  BENCH_GEOTIFF_ROUNDS (3)
#   BENCH_ONLY ("large many crs geotiff core start"): which benchmarks run, and so which programs
#   are built
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=${BENCH_ROUNDS:-5}
lines=${BENCH_LINES:-1000000}
files=${BENCH_FILES:-10000}
starts=${BENCH_STARTS:-10}
geotiffs=${BENCH_GEOTIFFS:-1000}
geotiff_rounds=${BENCH_GEOTIFF_ROUNDS:-3}
only=" ${BENCH_ONLY:-large many crs geotiff core start} "
wanted() { [[ $only == *" $1 "* ]]; }

scripts/install-deps.sh bench
echo "building build-bench/ (Release) ..." >&2
cmake -S . -B build-bench -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DTABTRANSFORM_TESTS=OFF \
    >/dev/null
if wanted core || wanted start; then
    cmake --build build-bench -j2 >/dev/null
else
    cmake --build build-bench -j2 --target tabtransform-cli make_tab_files >/dev/null
fi

build=$root/build-bench
cli=$build/cli/tabtransform-cli
maker=$build/bench/make_tab_files
data=$build/bench-data
work=$build/bench-work
mkdir -p "$data" "$work"

# The transformation of the file benchmarks: conditional station (1000, 2000) onto the reduced
# station (7500000.5, 500000.25), turned by 12.345678901234 degrees from +X toward +Y, rounded to
# 2 places.
sx=1000 sy=2000 ex=7500000.5 ey=500000.25 turn=12.345678901234
ours_args=(--from-station "$sx,$sy" --to-station "$ex,$ey" --rotation "$turn" --digits 2)

# The same with awk: every control-point line rebuilt around the turned and shifted pair.
awk_program='BEGIN { RS = "\r\n"; ORS = "\r\n"; r = R * atan2(0, -1) / 180; c = cos(r); s = sin(r) }
/  \(/ { split($0, a, /[(,)]/); i = index($0, ") ("); x = a[2] - SX; y = a[3] - SY
         printf "  (%.2f,%.2f) (%s\r\n", EX + x * c - y * s, EY + x * s + y * c, substr($0, i + 3)
         next }
{ print }'
awk_vars=(-v "R=$turn" -v "SX=$sx" -v "SY=$sy" -v "EX=$ex" -v "EY=$ey")

# The same with PROJ: a 2D Helmert turn about the origin (theta in arc seconds, positive
# clockwise) and the translation that puts the station where it belongs.
read -r tx ty theta < <(gawk "${awk_vars[@]}" 'BEGIN { r = R * atan2(0, -1) / 180
    printf "%.10f %.10f %.10f\n", EX - (SX * cos(r) - SY * sin(r)), EY - (SX * sin(r) + SY * cos(r)), -R * 3600 }')
cct_args=(-d 2 -z 0 -t 0 +proj=helmert "+x=$tx" "+y=$ty" "+theta=$theta")

now_us() { echo "${EPOCHREALTIME/./}"; }

# median VALUE... -> the middle value (mean of the two middle ones for an even count)
median() {
    printf '%s\n' "$@" | sort -g | gawk '{ v[NR] = $1 } END {
        if (NR == 0) exit 1
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Results: one row per figure. row NAME VALUE UNIT [GOAL] [VERDICT]
table=()
row() { table+=("$1|$2|$3|${4:-}|${5:-}"); }

# judge VALUE LIMIT -> "met" or "NOT met"
judge() { gawk -v v="$1" -v l="$2" 'BEGIN { print (v <= l ? "met" : "NOT met") }'; }

# Runs the contenders of one benchmark side by side. For each round and each contender:
# prepare_<name> (untimed), sync, then run_<name> timed. Fills times_<name> (seconds).
side_by_side() {
    local name round t0 t1 seconds
    for name in "$@"; do
        eval "times_$name=()"
    done
    for ((round = 1; round <= rounds; round++)); do
        for name in "$@"; do
            "prepare_$name"
            sync
            t0=$(now_us)
            "run_$name"
            t1=$(now_us)
            seconds=$(gawk -v d=$((t1 - t0)) 'BEGIN { printf "%.4f", d / 1e6 }')
            eval "times_$name+=($seconds)"
        done
        echo "  round $round of $rounds done" >&2
    done
}

# ratio_median A B -> median over the rounds of times_A[i] / times_B[i]
ratio_median() {
    local -n a="times_$1" b="times_$2"
    local ratios=() i
    for i in "${!a[@]}"; do
        ratios+=("$(gawk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN { printf "%.4f", x / y }')")
    done
    printf '%.2f\n' "$(median "${ratios[@]}")"
}

time_median() {
    local -n t="times_$1"
    printf '%.3f\n' "$(median "${t[@]}")"
}

# --- 1. One large file --------------------------------------------------------------------------
if wanted large; then
if [ ! -s "$data/large-$lines.TAB" ]; then
    echo "writing a .TAB file of $lines control points ..." >&2
    "$maker" large "$data/large-$lines.TAB" "$data/large-$lines.xy" "$lines"
fi
large=$data/large-$lines.TAB
large_xy=$data/large-$lines.xy

prepare_ours() { rm -f "$work/large.TAB"; cp "$large" "$work/large.TAB"; }
run_ours() { "$cli" "${ours_args[@]}" "$work/large.TAB" >/dev/null 2>&1; }
prepare_gawk() { rm -f "$work/large.gawk"; }
run_gawk() { gawk "${awk_vars[@]}" "$awk_program" "$large" >"$work/large.gawk"; }
prepare_mawk() { rm -f "$work/large.mawk"; }
run_mawk() { mawk "${awk_vars[@]}" "$awk_program" "$large" >"$work/large.mawk"; }
prepare_cct() { rm -f "$work/large.cct"; }
run_cct() { cct "${cct_args[@]}" "$large_xy" >"$work/large.cct"; }
prepare_cat() { rm -f "$work/large.cat"; }
run_cat() { cat "$large" >"$work/large.cat"; }

contenders=(ours gawk cct cat)
command -v mawk >/dev/null && contenders+=(mawk)
echo "large file: ${contenders[*]}, $rounds rounds ..." >&2
side_by_side "${contenders[@]}"

# All three computed the same points: the pairs agree to the last rounded place.
agreement=$(gawk -F'[(),]' 'FNR == 1 { f++ }
    f == 1 && /  \(/ { ox[++n] = $2; oy[n] = $3; next }
    f == 2 && /  \(/ { m++; d = ox[m] - $2; e = oy[m] - $3; check(d, e); next }
    f == 3 { k++; d = ox[k] - $1; e = oy[k] - $2; check(d, e) }
    function check(d, e) { d = d < 0 ? -d : d; e = e < 0 ? -e : e; if (d > worst) worst = d
                           if (e > worst) worst = e }
    END { printf "%d %d %d %.4f", n, m, k, worst }' \
    "$work/large.TAB" "$work/large.gawk" FS=' ' "$work/large.cct")
read -r n_ours n_awk n_cct worst <<<"$agreement"
if [ "$n_ours" != "$lines" ] || [ "$n_awk" != "$lines" ] || [ "$n_cct" != "$lines" ] ||
    [ "$(judge "$worst" 0.0101)" != met ]; then
    echo "the contenders disagree: $agreement (points ours/awk/cct, largest difference)" >&2
    exit 1
fi

peak_kb=$(/usr/bin/time -f %M "$cli" "${ours_args[@]}" "$work/large.TAB" 2>&1 >/dev/null | tail -1)
small_lines=$((lines / 10))
"$maker" large "$work/small.TAB" "$work/small.xy" "$small_lines"
peak_small_kb=$(/usr/bin/time -f %M "$cli" "${ours_args[@]}" "$work/small.TAB" 2>&1 >/dev/null |
    tail -1)
rm -f "$work/small.TAB" "$work/small.xy"

size_mb=$(gawk -v b="$(stat -c %s "$large")" 'BEGIN { printf "%.1f", b / 1e6 }')
section_large="Large file: $lines control points ($size_mb MB), shift + rotation, rounding 2"
row "$section_large" "" ""
row "  tabtransform-cli (in place, fsync)" "$(time_median ours)" s
row "  gawk one-liner" "$(time_median gawk)" s
command -v mawk >/dev/null && row "  mawk one-liner" "$(time_median mawk)" s
row "  cct +proj=helmert (x y lines)" "$(time_median cct)" s
row "  cat FILE > OTHER" "$(time_median cat)" s
r=$(ratio_median ours gawk)
row "  ours / gawk" "$r" "" "<= 1.0 (stretch 0.5)" "$(judge "$r" 1.0), stretch $(judge "$r" 0.5)"
if command -v mawk >/dev/null; then
    r=$(ratio_median ours mawk)
    row "  ours / mawk" "$r" "" "<= 1.0 (stretch 0.5)" "$(judge "$r" 1.0), stretch $(judge "$r" 0.5)"
fi
r=$(ratio_median ours cct)
row "  ours / cct" "$r" "" "<= 0.3" "$(judge "$r" 0.3)"
row "  ours / cat" "$(ratio_median ours cat)" ""
mb=$(gawk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
row "  peak resident memory, $lines lines" "$mb" MB "<= 32 MB" "$(judge "$mb" 32)"
mb=$(gawk -v k="$peak_small_kb" 'BEGIN { printf "%.1f", k / 1024 }')
row "  peak resident memory, $small_lines lines" "$mb" MB "<= 32 MB" "$(judge "$mb" 32)"
row "  results agree (ours, awk, cct)" "$worst" "largest difference"
rm -f "$work"/large.*
fi

# --- 2. Many small files ------------------------------------------------------------------------
if wanted many; then
if [ ! -f "$data/many-$files/done" ]; then
    echo "writing $files .TAB files of 4 control points ..." >&2
    rm -rf "$data/many-$files"
    mkdir -p "$data/many-$files"
    "$maker" many "$data/many-$files" "$files" 4
    touch "$data/many-$files/done"
fi
restore_many() { rm -rf "$work/many"; mkdir "$work/many"; cp "$data/many-$files"/*.TAB "$work/many/"; }
prepare_many_ours() { restore_many; }
run_many_ours() { "$cli" "${ours_args[@]}" "$work"/many/*.TAB >/dev/null 2>&1; }
prepare_many_sed() { restore_many; }
run_many_sed() { sed -i 's/Label/Label/' "$work"/many/*.TAB; }
prepare_many_cat() { restore_many; rm -f "$work/many.cat"; }
run_many_cat() { cat "$work"/many/*.TAB >"$work/many.cat"; }
# The same run without each of the run's own threads in turn (TABTRANSFORM_RUN_WITHOUT, see
# run/conversion_run.h): what each thread gains. A thread is kept only where the run takes at
# least 10 % longer without it.
run_threads=(closers)
for thread in "${run_threads[@]}"; do
    eval "prepare_many_no_$thread() { restore_many; }"
    eval "run_many_no_$thread() { TABTRANSFORM_RUN_WITHOUT=$thread \"\$cli\" \"\${ours_args[@]}\" \"\$work\"/many/*.TAB >/dev/null 2>&1; }"
done
without=("${run_threads[@]/#/many_no_}")

echo "many files: ours, ${run_threads[*]/#/ours without }, sed -i, cat; $rounds rounds ..." >&2
side_by_side many_ours "${without[@]}" many_sed many_cat
restore_many
"$cli" "${ours_args[@]}" "$work"/many/*.TAB >/dev/null 2>&1 || {
    echo "tabtransform-cli failed on the many files" >&2
    exit 1
}
rm -rf "$work/many" "$work/many.cat"

row "Many files: $files files of 4 control points, one call" "" ""
row "  tabtransform-cli (all on disk before the first rename)" "$(time_median many_ours)" s
row "  sed -i (no fsync)" "$(time_median many_sed)" s
row "  cat FILES > OTHER" "$(time_median many_cat)" s
r=$(ratio_median many_ours many_sed)
row "  ours / sed -i" "$r" "" "<= 1.0" "$(judge "$r" 1.0)"
row "  ours / cat" "$(ratio_median many_ours many_cat)" ""
for thread in "${run_threads[@]}"; do
    row "  without the $thread: seconds" "$(time_median "many_no_$thread")" s
    row "  without the $thread: ours / sed -i" "$(ratio_median "many_no_$thread" many_sed)" ""
    # The threads' gain: how much longer the run takes without them.
    r=$(ratio_median "many_no_$thread" many_ours)
    row "  without the $thread / with them" "$r" "" ">= 1.10" \
        "$(gawk -v r="$r" 'BEGIN { print (r >= 1.10 ? "met" : "NOT met") }')"
done
fi

# --- 3. Moves between coordinate systems -------------------------------------------------------
# A table of survey points in UTM zone 37N moved into zone 38N (the same operation PROJ's cs2cs
# makes for the pair, one PROJ context and one operation for the whole run), against cs2cs on the
# same coordinates; and many small tables moved so, against the same files' key run.
if wanted crs; then
utm37='CoordSys Earth Projection 8, 104, "m", 39, 0, 0.9996, 500000, 0'
crs_table=$data/crs-$lines.TAB
crs_xy=$data/crs-$lines.xy
if [ ! -s "$crs_table" ]; then
    echo "writing a .TAB file of $lines control points in UTM zone 37N ..." >&2
    gawk -v n="$lines" -v clause="$utm37" -v xy="$crs_xy" 'BEGIN {
        srand(37); ORS = "\r\n"
        print "!table"; print "!version 300"; print ""; print "Definition Table"
        print "  File \"large.tif\""; print "  Type \"RASTER\""
        for (i = 1; i <= n; i++) {
            x = sprintf("%.2f", 200000 + 600000 * rand()); y = sprintf("%.2f", 4000000 + 3000000 * rand())
            printf "  (%s,%s) (%d,%d) Label \"Pt %d\"%s\r\n", x, y, i % 10000, int(i / 10000), i, (i < n ? "," : "")
            printf "%s %s\n", x, y > xy
        }
        print "  " clause; print "  Units \"m\"" }' >"$crs_table"
fi
prepare_crs_ours() { rm -f "$work/crs.TAB"; cp "$crs_table" "$work/crs.TAB"; }
run_crs_ours() { "$cli" --to-crs EPSG:32638 --digits 2 "$work/crs.TAB" >/dev/null 2>&1; }
prepare_crs_cs2cs() { rm -f "$work/crs.cs2cs"; }
run_crs_cs2cs() { cs2cs -f %.2f EPSG:32637 EPSG:32638 <"$crs_xy" >"$work/crs.cs2cs"; }
echo "large move UTM 37N -> 38N: ours, cs2cs; $rounds rounds ..." >&2
side_by_side crs_ours crs_cs2cs
crs_agreement=$(gawk -F'[(),]' 'FNR == 1 { f++ }
    f == 1 && /  \(/ { ox[++n] = $2; oy[n] = $3; next }
    f == 2 { k++; d = ox[k] - $1; e = oy[k] - $2; d = d < 0 ? -d : d; e = e < 0 ? -e : e
             if (d > worst) worst = d; if (e > worst) worst = e }
    END { printf "%d %d %.4f", n, k, worst }' "$work/crs.TAB" FS='[ \t]+' "$work/crs.cs2cs")
read -r n_ours n_cs2cs crs_worst <<<"$crs_agreement"
if [ "$n_ours" != "$lines" ] || [ "$n_cs2cs" != "$lines" ] ||
    [ "$(judge "$crs_worst" 0.0101)" != met ]; then
    echo "tabtransform-cli and cs2cs disagree: $crs_agreement (points, largest difference)" >&2
    exit 1
fi
rm -f "$work"/crs.*
row "Move between systems: $lines control points, UTM 37N -> 38N, rounding 2" "" ""
row "  tabtransform-cli --to-crs EPSG:32638 (in place, fsync)" "$(time_median crs_ours)" s
row "  cs2cs -f %.2f EPSG:32637 EPSG:32638 (x y lines)" "$(time_median crs_cs2cs)" s
r=$(ratio_median crs_ours crs_cs2cs)
row "  ours / cs2cs" "$r" "" "<= 1.0" "$(judge "$r" 1.0)"
row "  results agree (ours, cs2cs)" "$crs_worst" "largest difference"

crs_many=$data/crs-many-$files
if [ ! -f "$crs_many/done" ]; then
    echo "writing $files .TAB files of 4 control points in UTM zone 37N ..." >&2
    rm -rf "$crs_many"
    mkdir -p "$crs_many"
    gawk -v n="$files" -v clause="$utm37" -v dir="$crs_many" 'BEGIN {
        srand(38)
        for (f = 1; f <= n; f++) {
            out = sprintf("%s/sheet-%05d.TAB", dir, f)
            printf "!table\r\n!version 300\r\n\r\nDefinition Table\r\n  File \"sheet-%05d.tif\"\r\n  Type \"RASTER\"\r\n", f > out
            for (i = 0; i < 4; i++)
                printf "  (%.2f,%.2f) (%d,%d) Label \"Pt %d\"%s\r\n", 200000 + 600000 * rand(), 4000000 + 3000000 * rand(), 4000 * (i % 2), 4000 * int(i / 2), i + 1, (i < 3 ? "," : "") > out
            printf "  %s\r\n  Units \"m\"\r\n", clause > out
            close(out)
        }
    }'
    touch "$crs_many/done"
fi
restore_crs_many() { rm -rf "$work/crs-many"; mkdir "$work/crs-many"; cp "$crs_many"/*.TAB "$work/crs-many/"; }
prepare_crs_many_move() { restore_crs_many; }
run_crs_many_move() { "$cli" --to-crs EPSG:32638 --digits 2 "$work"/crs-many/*.TAB >/dev/null 2>&1; }
prepare_crs_many_key() { restore_crs_many; }
run_crs_many_key() { "$cli" "${ours_args[@]}" "$work"/crs-many/*.TAB >/dev/null 2>&1; }
echo "many files moved between systems: move, key; $rounds rounds ..." >&2
side_by_side crs_many_move crs_many_key
restore_crs_many
"$cli" --to-crs EPSG:32638 --digits 2 "$work"/crs-many/*.TAB >/dev/null 2>&1 || {
    echo "tabtransform-cli failed to move the many files" >&2
    exit 1
}
rm -rf "$work/crs-many"
row "Move between systems: $files files of 4 control points, one call" "" ""
row "  tabtransform-cli --to-crs EPSG:32638" "$(time_median crs_many_move)" s
row "  tabtransform-cli with the key of the files benchmarks" "$(time_median crs_many_key)" s
r=$(ratio_median crs_many_move crs_many_key)
row "  move / key" "$r" "" "<= 1.5" "$(judge "$r" 1.5)"
fi

# --- GeoTIFFs moved in place ------------------------------------------------------------------
# A GeoTIFF of 2 GB moved by a key, against cp of it (every byte read and written, and the copy
# flushed, as the run flushes what it writes): the run touches the file's directory alone. Beside
# them, for what the run's time is made of: the same run with --dry-run (GDAL loaded, the
# georeferencing read and moved, nothing written) and gdalinfo of the file (GDAL's own program,
# which loads GDAL and reads the same georeferencing), the least a program reading it through
# GDAL takes. And
# many GeoTIFFs of about 10 MB each, against a loop of gdal_edit.py setting the same corner on
# each. The files are made by GDAL without writing a pixel (uncompressed and tiled: GDAL only
# extends them), and removed afterwards.
if wanted geotiff; then
if ! /usr/bin/python3 -c 'import osgeo' 2>/dev/null || ! command -v gdal_edit.py >/dev/null; then
    row "GeoTIFFs: skipped, GDAL's Python module or gdal_edit.py was not found" "" ""
else
saved_rounds=$rounds
rounds=$geotiff_rounds
big=$work/geotiff-large.tif
echo "writing a GeoTIFF of 2 GB ..." >&2
/usr/bin/python3 "$root/bench/make_geotiffs.py" large "$big" 2000
big_size=$(stat -c %s "$big")
big_mb=$((big_size / 1000000))
geo_home=$work/geotiff-home
rm -rf "$geo_home"
mkdir -p "$geo_home"
prepare_geotiff_ours() { :; }
run_geotiff_ours() { HOME=$geo_home "$cli" --to-station 10,20 "$big" >/dev/null 2>&1; }
small=$work/geotiff-small.tif
/usr/bin/python3 "$root/bench/make_geotiffs.py" large "$small" 10
prepare_geotiff_small() { :; }
run_geotiff_small() { HOME=$geo_home "$cli" --to-station 10,20 "$small" >/dev/null 2>&1; }
prepare_geotiff_dry() { :; }
run_geotiff_dry() { HOME=$geo_home "$cli" --to-station 10,20 --dry-run "$big" >/dev/null 2>&1; }
prepare_geotiff_gdalinfo() { :; }
run_geotiff_gdalinfo() { GDAL_PAM_ENABLED=NO gdalinfo "$big" >/dev/null 2>&1; }
prepare_geotiff_cp() { rm -f "$work/geotiff-copy.tif"; }
run_geotiff_cp() { cp --sparse=never "$big" "$work/geotiff-copy.tif" && sync "$work/geotiff-copy.tif"; }
echo "a 2 GB GeoTIFF: ours, cp; $rounds rounds ..." >&2
side_by_side geotiff_ours geotiff_small geotiff_dry geotiff_gdalinfo geotiff_cp
growth=$(( ($(stat -c %s "$big") - big_size) / rounds ))
rm -f "$big" "$small" "$work/geotiff-copy.tif"
row "A GeoTIFF of $big_mb MB (uncompressed, tiled), a key run" "" ""
row "  tabtransform-cli (journal, write, fsync)" "$(time_median geotiff_ours)" s
row "  cp --sparse=never + sync of the copy" "$(time_median geotiff_cp)" s
r=$(ratio_median geotiff_ours geotiff_cp)
row "  ours / cp" "$r" "" "<= 0.01" "$(judge "$r" 0.01)"
# The same run on a GeoTIFF of 10 MB: the time does not grow with the pixels.
row "  tabtransform-cli on a GeoTIFF of 10 MB" "$(time_median geotiff_small)" s
row "  ours, 2 GB / 10 MB" "$(ratio_median geotiff_ours geotiff_small)" ""
row "  tabtransform-cli --dry-run on the 2 GB file (nothing written)" "$(time_median geotiff_dry)" s
row "  gdalinfo of the 2 GB file (GDAL loaded, the georeferencing read)" \
    "$(time_median geotiff_gdalinfo)" s
row "  ours / gdalinfo" "$(ratio_median geotiff_ours geotiff_gdalinfo)" ""
row "  gdalinfo / cp: the least a program through GDAL gets to" \
    "$(ratio_median geotiff_gdalinfo geotiff_cp)" ""

folder=$work/geotiffs
echo "writing $geotiffs GeoTIFFs of 10 MB ..." >&2
rm -rf "$folder"
/usr/bin/python3 "$root/bench/make_geotiffs.py" many "$folder" "$geotiffs" 10
sheets=("$folder"/sheet-*.tif)
prepare_geotiffs_ours() { :; }
run_geotiffs_ours() { HOME=$geo_home "$cli" --to-station 10,20 "${sheets[@]}" >/dev/null 2>&1; }
# The same corner, file by file: each sheet n has its corner at (500000 + n, 6200000 + n) and
# pixels of 0.5 m, and is moved by (10, 20) at each call of either contender.
prepare_geotiffs_edit() { :; }
run_geotiffs_edit() {
    local n side
    side=$(gdalinfo "${sheets[0]}" | gawk '/^Size is/ { sub(",", "", $3); print $3 }')
    for ((n = 0; n < ${#sheets[@]}; n++)); do
        gdal_edit.py -a_ullr "$((500000 + n + 10 * edits))" "$((6200000 + n + 20 * edits))" \
            "$(gawk -v x=$((500000 + n + 10 * edits)) -v s="$side" 'BEGIN { print x + s / 2 }')" \
            "$(gawk -v y=$((6200000 + n + 20 * edits)) -v s="$side" 'BEGIN { print y - s / 2 }')" \
            "${sheets[$n]}"
    done
    edits=$((edits + 1))
}
edits=1
echo "$geotiffs GeoTIFFs: ours, a gdal_edit.py loop; $rounds rounds ..." >&2
side_by_side geotiffs_ours geotiffs_edit
rm -rf "$folder" "$geo_home"
rounds=$saved_rounds
row "$geotiffs GeoTIFFs of about 10 MB, a key run" "" ""
row "  tabtransform-cli, one call" "$(time_median geotiffs_ours)" s
row "  gdal_edit.py -a_ullr, one call per file" "$(time_median geotiffs_edit)" s
r=$(ratio_median geotiffs_ours geotiffs_edit)
row "  ours / gdal_edit.py loop" "$r" "" "<= 0.2" "$(judge "$r" 0.2)"
row "  growth of the 2 GB file at each run (its directory written anew)" "$growth" bytes
fi
fi

# --- 4. Core operations -------------------------------------------------------------------------
if ! wanted core; then
    :
elif [ -x "$build/bench/core_bench" ]; then
    echo "core operations ..." >&2
    "$build/bench/core_bench" --benchmark_repetitions="$rounds" \
        --benchmark_report_aggregates_only=true --benchmark_format=csv \
        >"$work/core.csv" 2>/dev/null
    row "Core operations (Google Benchmark, median of $rounds repetitions, CPU time)" "" ""
    while IFS=, read -r name ns; do
        case $name in
        *RecalculateOneKeystroke*)
            us=$(gawk -v n="$ns" 'BEGIN { printf "%.3f", n / 1000 }')
            row "  ${name#BM_}" "$us" "us" "<= 20 us" "$(judge "$us" 20)"
            ;;
        *FitKey10000*)
            ms=$(gawk -v n="$ns" 'BEGIN { printf "%.3f", n }')  # registered in milliseconds
            row "  ${name#BM_}" "$ms" "ms" "<= 10 ms (well under)" "$(judge "$ms" 10)"
            ;;
        *10000)
            row "  ${name#BM_}" "$(gawk -v n="$ns" 'BEGIN { printf "%.1f", n }')" us
            ;;
        *) row "  ${name#BM_}" "$(gawk -v n="$ns" 'BEGIN { printf "%.1f", n }')" ns ;;
        esac
    done < <(gawk -F, '$1 ~ /_median"?$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1)
                                           print $1 "," $4 }' "$work/core.csv")
    fast=$(gawk -F, '$1 ~ /BM_Digits18Fast_median/ { print $4 }' "$work/core.csv")
    plain=$(gawk -F, '$1 ~ /BM_Digits18Printf_median/ { print $4 }' "$work/core.csv")
    if [ -n "$fast" ] && [ -n "$plain" ]; then
        row "  exact 18-digit figure, integer / printf" \
            "$(gawk -v f="$fast" -v p="$plain" 'BEGIN { printf "%.3f", f / p }')" ""
    fi
else
    row "Core operations: skipped, Google Benchmark (libbenchmark-dev) was not found" "" ""
fi

# --- 5. Start-up of the window program ----------------------------------------------------------
app=$build/app/tabtransform
if ! wanted start; then
    :
elif [ ! -x "$app" ]; then
    row "Start-up: skipped, the window program (app/) is not part of this tree yet" "" ""
elif [ ! -x "$build/bench/wait_for_window" ] || [ ! -x "$build/bench/empty_window" ]; then
    row "Start-up: skipped, Xlib or Qt Widgets headers were not found" "" ""
else
    echo "start-up under Xvfb, $starts starts each ..." >&2
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$work/display")"
    unset QT_QPA_PLATFORM
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    times_start_empty=()
    times_start_menu=()
    times_start_ours=()
    # One start of each first, untimed, so that both find their libraries in the page cache.
    "$build/bench/wait_for_window" "$build/bench/empty_window" >/dev/null
    "$build/bench/wait_for_window" "$build/bench/empty_menu_window" >/dev/null
    "$build/bench/wait_for_window" "$app" >/dev/null
    for ((i = 1; i <= starts; i++)); do
        times_start_empty+=("$("$build/bench/wait_for_window" "$build/bench/empty_window")")
        times_start_menu+=("$("$build/bench/wait_for_window" "$build/bench/empty_menu_window")")
        times_start_ours+=("$("$build/bench/wait_for_window" "$app")")
    done
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$XDG_RUNTIME_DIR"
    row "Start-up: launch until the main window is mapped, Xvfb, median of $starts" "" ""
    row "  tabtransform" "$(time_median start_ours)" s
    row "  minimal Qt Widgets window" "$(time_median start_empty)" s
    row "  minimal Qt main window with a menu bar" "$(time_median start_menu)" s
    r=$(ratio_median start_ours start_empty)
    row "  ours / minimal window" "$r" "" "<= 1.5" "$(judge "$r" 1.5)"
    r=$(ratio_median start_ours start_menu)
    row "  ours / minimal window with a menu bar" "$r" ""
fi

# --- The table ----------------------------------------------------------------------------------
echo
printf '%-62s %12s %-8s %-22s %s\n' "Benchmark" "Value" "Unit" "Goal" "Status"
printf '%s\n' "$(printf '%.0s-' {1..120})"
for line in "${table[@]}"; do
    IFS='|' read -r name value unit goal verdict <<<"$line"
    if [ -z "$value" ] && [ -z "$unit" ]; then
        printf '%s\n' "$name"
    else
        printf '%-62s %12s %-8s %-22s %s\n' "$name" "$value" "$unit" "$goal" "$verdict"
    fi
done
