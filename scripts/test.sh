#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in an ordinary build and in one
# under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

for variant in build build-asan; do
  flags=()
  [ "$variant" = build-asan ] && flags=(-DTABTRANSFORM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S . -B "$variant" -G "Unix Makefiles" "${flags[@]}" >/dev/null
  cmake --build "$variant" -j"$jobs"
  echo "== tests in $variant"
  (cd "$variant" && ctest --output-on-failure -j"$jobs")
done

# The Windows programs: cross-built, tested under Wine, packed into build-windows/dist/.
echo "== Windows"
scripts/windows.sh
