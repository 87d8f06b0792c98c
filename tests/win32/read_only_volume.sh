#!/usr/bin/env bash
# A GeoTIFF and a table on a file system mounted read-only, given to the Windows command line
# under Wine and to the Linux one: both end with status 1, name each file (each in its own
# system's words for why), change nothing, and a --dry-run names the GeoTIFF as not writable. The files lie in a folder bound onto another one that is remounted read-only, in a mount
# namespace of the script's own (root, `unshare -m`); where mounting is not permitted, it says so
# and ends with status 77, changing nothing.
#   tests/win32/read_only_volume.sh LINUX_CLI WINDOWS_CLI_EXE   (WINEPREFIX set, wineboot done)
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=${WINE:-wine}
wineserver=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}
python=/usr/bin/python3  # Debian's, with its GDAL
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/read-only" "$work/state"

"$python" - "$work/files/Скан.tif" <<'PY'
import sys
from osgeo import gdal
gdal.UseExceptions()
d = gdal.GetDriverByName("GTiff").Create(sys.argv[1], 16, 16, 1, gdal.GDT_Byte)
d.SetGeoTransform([1000, 1, 0, 5000, 0, -1])
d = None
PY
printf '  (1,2) (0,0) Label "A"\r\n' >"$work/files/План.TAB"
(cd "$work/files" && sha256sum -- * >"$work/before")

if ! unshare -m sh -c "mount --bind '$work/files' '$work/read-only' &&
                       mount -o remount,bind,ro '$work/read-only'" 2>"$work/mount.err"; then
  echo "skipped: no read-only mount here: $(cat "$work/mount.err")"
  exit 77
fi

# Each program in the namespace, with the folder read-only: status, standard error.
run_in_read_only() {
  local name=$1
  shift
  set +e
  unshare -m sh -c 'mount --bind "$1" "$2" && mount -o remount,bind,ro "$2" && cd "$2" &&
                    shift 2 && exec "$@"' sh "$work/files" "$work/read-only" \
    "$@" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  set -e
}
failures=0
fail() {
  echo "DIFFERENT: $1"
  failures=$((failures + 1))
}
for dry in "" --dry-run; do
  run_in_read_only linux env XDG_STATE_HOME="$work/state" "$linux" $dry --to-station 10,20 \
    Скан.tif План.TAB
  # Wine's server opens the files for its programs, so it must see the mount as they do: the one
  # running is ended, the program starts one in the namespace, and it is waited for there.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w
  run_in_read_only windows bash -c 'server=$0; "$@"; status=$?; "$server" -w; exit $status' \
    "$wineserver" "$wine" "$windows" $dry --to-station 10,20 Скан.tif План.TAB
  (cd "$work/files" && sha256sum -c --quiet "$work/before") || fail "a file changed ($dry)"
  for side in linux windows; do
    status=$(cat "$work/$side.status")
    [ -n "$dry" ] || [ "$status" = 1 ] || fail "$side ended with $status"
    # The GeoTIFF is found unwritable before anything is done, a dry run too.
    grep -q "not writable: Скан.tif" "$work/$side.err" ||
      fail "$side did not name Скан.tif as not writable$dry: $(cat "$work/$side.err")"
    # The table: Linux finds its folder read-only first; Windows, once it cannot make the new
    # text beside it, which stops the run before any change. A dry run makes nothing there.
    [ -n "$dry" ] || grep -q "План.TAB" "$work/$side.err" ||
      fail "$side did not name План.TAB: $(cat "$work/$side.err")"
  done
  echo "read-only volume${dry:+ ($dry)}: Linux: $(head -c 300 "$work/linux.err" | tr '\n' '|')"
  echo "read-only volume${dry:+ ($dry)}: Windows: $(head -c 300 "$work/windows.err" | tr '\n' '|')"
done
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed on a read-only file system"
  exit 1
fi
echo "a read-only file system: both programs refuse, nothing changed"
