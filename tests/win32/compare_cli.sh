#!/usr/bin/env bash
# The Windows command-line program under Wine against the Linux one: on the same files and
# parameters, --dry-run and --angles give the same bytes on standard output, the same lines on
# standard error and the same exit status; a real run leaves the same bytes in the files, and
# --plot the same picture. Each side keeps its journal of runs in a state folder of its own.
#   tests/win32/compare_cli.sh LINUX_CLI WINDOWS_CLI_EXE   (WINEPREFIX set, wineboot done)
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=${WINE:-wine}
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
compare() {
  local name=$1
  shift
  rm -rf "$work/l" "$work/w"
  make_files "$work/l"
  make_files "$work/w"
  local ls=0 ws=0
  (cd "$work/l" && XDG_STATE_HOME="$work/state" "$linux" "$@" >"$work/l.out" 2>"$work/l.err") || ls=$?
  (cd "$work/w" && "$wine" "$windows" "$@" >"$work/w.out" 2>"$work/w.err") || ws=$?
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
[ "$failures" -eq 0 ] || { echo "$failures comparisons differ" >&2; exit 1; }
