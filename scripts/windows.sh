#!/usr/bin/env bash
# The Windows programs, built here with mingw-w64 and tested under Wine. Installs what is missing,
# builds in build-windows/, runs the Windows tests under Wine (a fresh Wine prefix in a temporary
# folder, an X server of its own for the window), compares the Windows command line with the Linux
# one byte for byte, checks that the setup installs and the uninstaller removes, and leaves in
# build-windows/dist/:
#   tabtransform.exe  tabtransform-cli.exe  tabtransform-VERSION-setup.exe
#   tabtransform-VERSION-windows.zip
# and, beside the programs and in the setup and the zip, tabtransform-geodesy.dll (the moves
# between coordinate systems, with PROJ and GDAL linked in) and proj.db, PROJ's database
# (docs/windows.md; TABTRANSFORM_WINDOWS_GEODESY=0 builds without them);
# and build-windows/main-window-windows.png and main-window-windows-en.png, the window as Wine
# draws it in Russian and in English, and with PROJ and GDAL crs-window-windows.png and
# crs-window-windows-en.png, the window of coordinate systems with a source, a target and a search.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh windows

started=$(date +%s)
jobs=$(nproc)
[ "$jobs" -gt 2 ] || jobs=2
version=$(sed -n 's/^project(tabtransform VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root
fi

# PROJ and GDAL for Windows (scripts/windows-deps.sh, built once into a cache), with the check of
# them under Wine and the DLL of moves between systems and proj.db beside the programs. With
# TABTRANSFORM_WINDOWS_GEODESY=0 the build is told to go without them, in case an earlier one
# had them.
geodesy_prefix=""
if [ "${TABTRANSFORM_WINDOWS_GEODESY:-1}" = 1 ]; then
  echo "== PROJ and GDAL for Windows"
  geodesy_prefix=$(scripts/windows-deps.sh)
fi

echo "== Windows build in build-windows"
cmake -S . -B build-windows -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTABTRANSFORM_WERROR=ON "${launcher[@]}" \
  -DTABTRANSFORM_WINDOWS_GEODESY_PREFIX="$geodesy_prefix" >/dev/null
cmake --build build-windows -j"$jobs"
built=$(date +%s)

# The Linux command line to compare with: the ordinary build's when there is one (with its module
# of moves between systems beside it).
linux_cli=build/cli/tabtransform-cli
if [ ! -x "$linux_cli" ] || [ ! -f build/cli/tabtransform-geodesy.so ]; then
  linux_cli=build-windows/linux/cli/tabtransform-cli
  cmake -S . -B build-windows/linux -G "Unix Makefiles" -DTABTRANSFORM_GUI=OFF \
    -DTABTRANSFORM_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build build-windows/linux -j"$jobs" --target tabtransform-cli
fi

# Wine: the 64-bit loader, a prefix of its own, no debug output, no Mono or Gecko prompts.
if command -v wine64 >/dev/null; then
  wine=$(command -v wine64)
elif [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
else
  wine=$(command -v wine)
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINE=$wine
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tabtransform-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fdfile=$(mktemp)
xvfb_pid=""
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$WINEPREFIX" "$fdfile"
}
trap cleanup EXIT
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

# An X server for the window; it picks a free display number itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -dpi 96 3>"$fdfile" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 600); do
  [ -s "$fdfile" ] && display=":$(head -n1 "$fdfile")" && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not answer" >&2; exit 1; }
export DISPLAY=$display

echo "== Windows tests under Wine"
(cd build-windows && ctest --output-on-failure)
echo "== the Windows command line against the Linux one"
geodesy_compare=()
[ -n "$geodesy_prefix" ] && geodesy_compare=(--geodesy)
tests/win32/compare_cli.sh "${geodesy_compare[@]}" "$linux_cli" \
  build-windows/cli/tabtransform-cli.exe
if [ -n "$geodesy_prefix" ]; then
  echo "== PROJ and GDAL under Wine against Linux's"
  tests/win32/compare_geodesy.sh build-windows/tests/geodesy_check.exe
  echo "== a GeoTIFF and a table on a read-only file system, Windows and Linux"
  status=0
  WINESERVER=$wineserver tests/win32/read_only_volume.sh "$linux_cli" \
    build-windows/cli/tabtransform-cli.exe || status=$?
  [ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"
fi

echo "== dist"
dist=build-windows/dist
rm -rf "$dist"
mkdir -p "$dist"
cp build-windows/win32/tabtransform.exe build-windows/cli/tabtransform-cli.exe "$dist/"
shipped=(tabtransform.exe tabtransform-cli.exe)
nsis_data=()
if [ -n "$geodesy_prefix" ]; then
  # The moves between systems and PROJ's database beside the programs, where they look for them.
  cp build-windows/cli/tabtransform-geodesy.dll build-windows/cli/tabtransform-geotiff-writer.exe \
    "$geodesy_prefix/share/proj/proj.db" "$dist/"
  shipped+=(tabtransform-geodesy.dll tabtransform-geotiff-writer.exe proj.db)
  nsis_data=(-DGEODESY)
fi
setup=$dist/tabtransform-$version-setup.exe
makensis -V2 -DVERSION="$version" -DDIST="$root/$dist" -DOUTFILE="$root/$setup" "${nsis_data[@]}" \
  -DICON="$root/build-windows/win32/tabtransform.ico" packaging/windows/tabtransform.nsi >/dev/null
(cd "$dist" && rm -f "tabtransform-$version-windows.zip" &&
  zip -q -X "tabtransform-$version-windows.zip" "${shipped[@]}")

echo "== the setup under Wine: silent install, then the uninstaller"
program_files="$WINEPREFIX/drive_c/Program Files/tabtransform"
# The shortcut is named in the setup's language, which follows the user's.
programs="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tabtransform'
"$wine" "$setup" /S
"$wineserver" -w
for f in "${shipped[@]}" uninstall.exe; do
  [ -f "$program_files/$f" ] || { echo "setup: $f not installed" >&2; exit 1; }
done
cmp -s "$program_files/tabtransform-cli.exe" "$dist/tabtransform-cli.exe" ||
  { echo "setup: tabtransform-cli.exe differs" >&2; exit 1; }
shortcut="$programs/TAB File Transformation.lnk"
[ -f "$shortcut" ] || shortcut="$programs/Трансформирование TAB файлов.lnk"
[ -f "$shortcut" ] || { echo "setup: no Start-menu shortcut" >&2; exit 1; }
"$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
  { echo "setup: no uninstaller registered" >&2; exit 1; }
"$wine" "C:\\Program Files\\tabtransform\\tabtransform-cli.exe" --version | grep -q "$version" ||
  { echo "setup: the installed program does not run" >&2; exit 1; }
if [ -n "$geodesy_prefix" ]; then
  # The installed command line finds its DLL and proj.db in Program Files, from another folder.
  printf '  CoordSys Earth Projection 8, 104, "m", 39, 0, 0.9996, 500000, 0\r\n' \
    >"$WINEPREFIX/drive_c/utm.tab"
  (cd "$WINEPREFIX/drive_c" &&
    "$wine" "C:\\Program Files\\tabtransform\\tabtransform-cli.exe" crs 'C:\utm.tab') |
    grep -q 'EPSG: EPSG:32637' ||
    { echo "setup: the installed program does not read a coordinate system" >&2; exit 1; }
  # And moves a GeoTIFF there, through the writer installed beside it.
  /usr/bin/python3 -c 'import sys
from osgeo import gdal
d = gdal.GetDriverByName("GTiff").Create(sys.argv[1], 40, 30, 1, gdal.GDT_Byte)
d.SetGeoTransform([499000, 5, 0, 6202000, 0, -5])' "$WINEPREFIX/drive_c/sheet.tif"
  (cd "$WINEPREFIX/drive_c" && "$wine" "C:\\Program Files\\tabtransform\\tabtransform-cli.exe" \
    --to-station 10,20 'C:\sheet.tif' >/dev/null 2>&1) &&
    gdalinfo "$WINEPREFIX/drive_c/sheet.tif" | grep -q 'Origin = (499010\.0*,6202020\.0*)' ||
    { echo "setup: the installed program does not move a GeoTIFF" >&2; exit 1; }
fi
"$wine" "C:\\Program Files\\tabtransform\\uninstall.exe" /S
"$wineserver" -w
[ ! -e "$program_files" ] || { echo "uninstall: $program_files is still there" >&2; exit 1; }
[ ! -e "$shortcut" ] || { echo "uninstall: the shortcut is still there" >&2; exit 1; }
if "$wine" reg query "$key" >/dev/null 2>&1; then
  echo "uninstall: the registration is still there" >&2
  exit 1
fi
echo "setup installs and the uninstaller removes"

echo "== the window under Wine"
# Ends at once with 0 on the component object switches.
timeout 60 "$wine" "$dist/tabtransform.exe" -REGSERVER
timeout 60 "$wine" "$dist/tabtransform.exe" /UnRegServer
# Once in each language, chosen as "Язык / Language" would remember it.
for language in ru en; do
  "$wine" reg add 'HKCU\Software\tabtransform' /v Language /t REG_SZ /d "$language" /f >/dev/null 2>&1
  picture=build-windows/main-window-windows.png
  [ "$language" = ru ] || picture=build-windows/main-window-windows-$language.png
  "$wine" "$dist/tabtransform.exe" >/dev/null 2>&1 &
  app_pid=$!
  window=""
  for _ in $(seq 600); do
    window=$(xwininfo -display "$display" -root -children 2>/dev/null |
             awk '/ 601x[0-9]+\+/ {print $1; exit}')  # the client area and the menu bar
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "the window program ended early" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the main window did not come up" >&2; exit 1; }
  sleep 2  # the first paint
  import -display "$display" -window "$window" "$picture"
  if [ -n "$geodesy_prefix" ]; then
    # "Ключ" → "Системы координат…" from the keyboard, a source and a target by their codes and
    # a search by name, as a user types them.
    crs_picture=build-windows/crs-window-windows.png
    [ "$language" = ru ] || crs_picture=build-windows/crs-window-windows-$language.png
    xdotool key F10 Right Down Down Return
    crs=""
    for _ in $(seq 600); do
      crs=$(xwininfo -display "$display" -root -children 2>/dev/null |
            awk '/ 560x[0-9]+\+/ {print $1; exit}')  # the client area of the window
      [ -n "$crs" ] && break
      sleep 0.1
    done
    [ -n "$crs" ] || { echo "the window of coordinate systems did not come up" >&2; exit 1; }
    sleep 1
    xdotool type --delay 30 "EPSG:32638"
    xdotool key Tab
    xdotool type --delay 30 "EPSG:32637"
    xdotool key Tab
    xdotool type --delay 30 "UTM zone 37N"
    sleep 2  # PROJ's answers and the paint
    import -display "$display" -window "$crs" "$crs_picture"
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
done
"$wine" reg delete 'HKCU\Software\tabtransform' /f >/dev/null 2>&1 || true

ls -l "$dist"
echo "built in $((built - started)) s, tested and packed in $(($(date +%s) - built)) s"
