#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (every label: quick, gui, crash, fuzz,
# package, screenshot) twice: in an ordinary build and in one under AddressSanitizer +
# UndefinedBehaviorSanitizer; then the tests of the run, the journal and the faults (label tsan)
# once more under ThreadSanitizer. Warnings are errors here, so that no change brings one in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Compiler results are kept between runs (paths taken relative to the tree, so another clone of
# the project reuses them); a build from nothing takes the better part of half an hour otherwise.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD
fi

for variant in build build-asan; do
  flags=(-DTABTRANSFORM_WERROR=ON "${launcher[@]}")
  [ "$variant" = build-asan ] && flags+=(-DTABTRANSFORM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S . -B "$variant" -G "Unix Makefiles" "${flags[@]}" >/dev/null
  cmake --build "$variant" -j"$jobs"
  # A test without a label would be left out of every group the README lists.
  unlabelled=$(cd "$variant" && ctest -N -LE . | grep -c '^ *Test *#' || true)
  if [ "$unlabelled" -ne 0 ]; then
    (cd "$variant" && ctest -N -LE .) >&2
    echo "== $unlabelled tests in $variant carry no label" >&2
    exit 1
  fi
  echo "== tests in $variant"
  (cd "$variant" && ctest --output-on-failure -j"$jobs")
done

# The run's threads under ThreadSanitizer: only the programs of the label tsan are built (the
# run's and the journal's tests, the fault tests, core_tests), without the window, and only
# their tests run. A race is reported and fails its test.
echo "== tests in build-tsan (ThreadSanitizer)"
tsan_start=$SECONDS
cmake -S . -B build-tsan -G "Unix Makefiles" -DTABTRANSFORM_WERROR=ON "${launcher[@]}" \
  -DTABTRANSFORM_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABTRANSFORM_GUI=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target run_tests journal_test fault_tests
(cd build-tsan && ctest -L tsan --output-on-failure -j"$jobs")
echo "== build-tsan took $((SECONDS - tsan_start)) seconds"

# The Windows programs: cross-built, tested under Wine, packed into build-windows/dist/.
echo "== Windows"
scripts/windows.sh
