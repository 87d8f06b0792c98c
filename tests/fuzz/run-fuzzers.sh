#!/usr/bin/env bash
# Builds the fuzz targets with clang++-14 (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each over its corpus for a while; ctest runs them for seconds only.
#   bash tests/fuzz/run-fuzzers.sh [--minutes N | --seconds N] [--parallel N] [--build DIR]
#                                  [target...]
# Defaults: one minute per target, one target at a time, build folder build-fuzz/, every target.
# New inputs go to DIR/corpus/<target>, crashing ones to DIR/artifacts/; the exit status is 1
# when a target failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

seconds=60
parallel=1
build=$repo/build-fuzz
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) seconds=$(($2 * 60)); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$here"/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$build" -j2 >/dev/null
mkdir -p "$build/artifacts"

run_one() {
  local target=$1 max_len=4096
  # Coordinates need texts long enough to pass the end of the long double range.
  [ "$target" = parse_coordinate ] && max_len=8192
  mkdir -p "$build/corpus/$target"
  "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "$here/corpus/$target" >"$build/$target.log" 2>&1
}

report() {
  local target=$1 status=$2 log=$build/$1.log executions
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    printf '%-20s %12s executions, no finding\n' "$target" "${executions:-?}"
  else
    printf '%-20s %12s executions, FAILED: see %s\n' "$target" "${executions:-?}" "$log"
    grep -E 'PROPERTY VIOLATED|detail:|SUMMARY|Test unit written' "$log" | sed 's/^/    /' || true
  fi
}

echo "running ${#targets[@]} targets for ${seconds} s each, ${parallel} at a time"
failed=0
declare -A pids=()
for target in "${targets[@]}"; do
  while [ ${#pids[@]} -ge "$parallel" ]; do
    for t in "${!pids[@]}"; do
      if ! kill -0 "${pids[$t]}" 2>/dev/null; then
        status=0
        wait "${pids[$t]}" || status=$?
        report "$t" "$status"
        [ "$status" -eq 0 ] || failed=1
        unset "pids[$t]"
      fi
    done
    [ ${#pids[@]} -ge "$parallel" ] && sleep 1
  done
  run_one "$target" &
  pids[$target]=$!
done
for t in "${!pids[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  report "$t" "$status"
  [ "$status" -eq 0 ] || failed=1
done
exit $failed
