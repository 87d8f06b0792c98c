#!/usr/bin/env bash
# Builds the Debian package from an already built tree, unpacks it into a throwaway root and runs
# the programs from there, as a user of the package would get them.
#   package-test.sh BUILD_DIR SOURCE_DIR WITH_GUI(0|1)
set -euo pipefail
build=$1
source=$2
with_gui=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "FAIL: expected one .deb, got: ${debs[*]}" >&2
    exit 1
}
deb=${debs[0]}
echo "package: $(basename "$deb")"

# --- control file
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tabtransform ] || fail "package name is '$(field Package)'"
version=$(field Version)
depends=$(field Depends)
echo "Depends: $depends"
# Computed by dpkg-shlibdeps: versioned entries of the libraries the binaries really link.
# PROJ and GDAL come with the module of moves between coordinate systems.
wanted_deps=(libc6 libstdc++6 libgcrypt20 libproj25 libgdal32)
[ "$with_gui" = 1 ] && wanted_deps+=(libqt6widgets6)
for dep in "${wanted_deps[@]}"; do
    grep -Eq "(^|, )${dep//+/\\+} \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks a versioned $dep"
done
# Qt's own translations, which the window loads at run time and links nothing of.
if [ "$with_gui" = 1 ]; then
    grep -Eq "(^|, )qt6-translations-l10n($|,| )" <<<"$depends" ||
        fail "Depends lacks qt6-translations-l10n"
fi
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"

# --- contents: only what a user gets, nothing of the build (libraries, headers, tests)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/files"
expected=(usr/bin/tabtransform-cli usr/share/man/man1/tabtransform-cli.1.gz
          usr/lib/tabtransform/tabtransform-geodesy.so)
if [ "$with_gui" = 1 ]; then
    expected+=(usr/bin/tabtransform usr/share/man/man1/tabtransform.1.gz
               usr/lib/tabtransform/tabtransform-window-geodesy.so
               usr/share/applications/tabtransform.desktop
               usr/share/icons/hicolor/scalable/apps/tabtransform.svg)
    for size in 16 32 48; do
        expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tabtransform.png")
    done
fi
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files" >"$work/files.diff"; then
    cat "$work/files.diff" >&2
    fail "package contents differ from the expected list"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

# --- the command-line program, from the unpacked root
cli=$root/usr/bin/tabtransform-cli
for binary in "$root"/usr/bin/* "$root"/usr/lib/tabtransform/*.so; do
    if ldd "$binary" | grep -q 'not found'; then
        fail "$(basename "$binary") has unresolved libraries: $(ldd "$binary" | grep 'not found')"
    fi
    if readelf -d "$binary" | grep -Eq 'R(UN)?PATH'; then
        fail "$(basename "$binary") keeps a run path: $(readelf -d "$binary" | grep -E 'R(UN)?PATH')"
    fi
done
[ "$("$cli" --version)" = "tabtransform-cli $version" ] ||
    fail "--version says '$("$cli" --version)', the package is $version"

# A real conversion: LF lines in, CR LF out, single-byte Cyrillic bytes carried through as they are.
mkdir "$work/data"
printf '!table\n!charset WindowsCyrillic\n  File "\xef\xeb\xe0\xed.tif"\n'\
'  (400000,1200000) (0,4000) Label "\xd2\xee\xf7\xea\xe0 1",\n'\
'  (500000,1300000) (4000,0) Label "\xd2\xee\xf7\xea\xe0 2"\n' >"$work/data/plan.TAB"
printf '!table\r\n!charset WindowsCyrillic\r\n  File "\xef\xeb\xe0\xed.tif"\r\n'\
'  (1000,2000) (0,4000) Label "\xd2\xee\xf7\xea\xe0 1",\r\n'\
'  (-99000,102000) (4000,0) Label "\xd2\xee\xf7\xea\xe0 2"\r\n' >"$work/expected.TAB"
if ! "$cli" --from-station 400000,1200000 --to-station 1000,2000 --rotation 90 --digits 1 \
    "$work/data/plan.TAB" 2>"$work/cli.err"; then
    fail "conversion exited non-zero: $(cat "$work/cli.err")"
fi
cmp -s "$work/expected.TAB" "$work/data/plan.TAB" || fail "converted file differs:
$(od -c "$work/data/plan.TAB")"
grep -q 'rewritten: .*plan.TAB (2 control points, 5 lines)' "$work/cli.err" ||
    fail "no report line: $(cat "$work/cli.err")"

# A move between coordinate systems: the program finds its module in the unpacked tree.
printf '  (7400000,6200000) (0,0) P\n  CoordSys Earth Projection 8, 1001, "m", 39, 0, 1, 7500000, 0\n' \
    >"$work/data/gk.TAB"
XDG_STATE_HOME=$work/state "$cli" --to-crs EPSG:32637 --digits 2 "$work/data/gk.TAB" \
    2>"$work/crs.err" || fail "the move between systems exited non-zero: $(cat "$work/crs.err")"
grep -q '^  (399923.85,6197418.76) (0,0) P' "$work/data/gk.TAB" ||
    fail "the moved table is $(cat "$work/data/gk.TAB")"

# --- manual pages: render without complaint, and every option of --help is described
for page in "$root"/usr/share/man/man1/*.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
man_text=$(zcat "$root/usr/share/man/man1/tabtransform-cli.1.gz" | sed 's/\\-/-/g')
for option in $("$cli" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
    grep -qF -- "$option" <<<"$man_text" || fail "the manual page does not describe $option"
done

# --- desktop entry and icons
validate() {
    local out
    out=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $out"
    # Hints are advice; a warning is a real fault in the entry.
    if grep -v ': hint: ' <<<"$out" | grep -q .; then fail "desktop-file-validate: $out"; fi
}
validate "$source/tabtransform.desktop"
if [ "$with_gui" = 1 ]; then
    desktop=$root/usr/share/applications/tabtransform.desktop
    validate "$desktop"
    # Named in English, and in Russian for a Russian desktop.
    for key in Name Comment; do
        grep -q "^$key=[A-Za-z]" "$desktop" || fail "no English $key"
        grep -q "^$key\[ru\]=" "$desktop" || fail "no $key[ru]"
    done
    grep -qx 'Name\[ru\]=Трансформирование TAB файлов' "$desktop" || fail "Name[ru] is not the program's name"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a program of the package"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    for size in 16 32 48; do
        png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
        file -b "$png" | grep -q "PNG image data, $size x $size," ||
            fail "$png: $(file -b "$png")"
    done

    # The window comes up from the unpacked root and stays up until it is stopped.
    set +e
    QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/tabtransform" >"$work/gui.log" 2>&1
    status=$?
    set -e
    [ $status -eq 124 ] || fail "tabtransform ended with status $status: $(cat "$work/gui.log")"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed"
