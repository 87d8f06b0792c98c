#!/usr/bin/env bash
# Takes a picture of the main window as it comes up on a virtual X display of its own, in the
# language of a user whose interface language is LANGUAGE (ru by default, or en), with no choice
# of language remembered.
#   scripts/screenshot.sh [PROGRAM] [OUTPUT.png] [ru|en]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/app/tabtransform}
output=${2:-build/screenshots/main-window.png}
language=${3:-ru}
mkdir -p "$(dirname "$output")"

for tool in Xvfb xwininfo xdpyinfo import identify; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh test" >&2; exit 1; }
done

xvfb_pid=""
app_pid=""
fdfile=$(mktemp)
settings=$(mktemp -d)
cleanup() {
  for pid in $app_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$fdfile"
  rm -rf "$settings"
}
trap cleanup EXIT

# The server picks a free display number itself, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -dpi 96 3>"$fdfile" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 600); do
  [ -s "$fdfile" ] && display=":$(head -n1 "$fdfile")" &&
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
  display=""
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not answer" >&2; exit 1; }

DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$settings LANGUAGE=$language LC_ALL= \
  LC_MESSAGES= LANG=C.UTF-8 "$program" >/dev/null 2>&1 &
app_pid=$!

# The main window is the one mapped top-level window 601 wide: the client area of 601 x 373 and
# the menu bar above it.
window=""
for _ in $(seq 600); do
  window=$(xwininfo -display "$display" -root -children 2>/dev/null |
           awk '/ 601x[0-9]+\+/ {print $1; exit}')
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "$program ended before its window came up" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not come up" >&2; exit 1; }
sleep 1  # the first paint

import -display "$display" -window "$window" "$output"
width=$(identify -format '%w' "$output")
height=$(identify -format '%h' "$output")
[ "$width" = 601 ] && [ "$height" -gt 373 ] ||
  { echo "picture of ${width}x$height, expected 601 wide and more than 373 high" >&2; exit 1; }
echo "$output"
