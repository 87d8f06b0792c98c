#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program. Without a display it says so
# and shows the command-line program's help instead. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -G "Unix Makefiles" >/dev/null
cmake --build build -j"$(nproc)"

if [ -x build/app/tabtransform ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/tabtransform "$@"
fi
if [ -x build/app/tabtransform ]; then
  echo "No display here: the window needs a desktop session. The command-line program is" \
       "build/cli/tabtransform-cli:" >&2
fi
exec build/cli/tabtransform-cli "${@:---help}"
