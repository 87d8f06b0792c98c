#!/usr/bin/env bash
# Takes a picture of the main window as it comes up on a virtual X display of its own.
#   scripts/screenshot.sh [PROGRAM] [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/app/tabtransform}
output=${2:-build/screenshots/main-window.png}
mkdir -p "$(dirname "$output")"

for tool in Xvfb xwininfo xdpyinfo import identify; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh test" >&2; exit 1; }
done

display=""
for n in $(seq 90 150); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }

xvfb_pid=""
app_pid=""
cleanup() {
  for pid in $app_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start on $display" >&2; exit 1; }
  sleep 0.1
done

DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
app_pid=$!

# The main window is the one mapped top-level window with the client size 601 x 373.
window=""
for _ in $(seq 100); do
  window=$(xwininfo -display "$display" -root -children 2>/dev/null |
           awk '/ 601x373\+/ {print $1; exit}')
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "$program ended before its window came up" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not come up" >&2; exit 1; }
sleep 1  # the first paint

import -display "$display" -window "$window" "$output"
size=$(identify -format '%wx%h' "$output")
[ "$size" = 601x373 ] || { echo "picture of $size, expected 601x373" >&2; exit 1; }
echo "$output"
