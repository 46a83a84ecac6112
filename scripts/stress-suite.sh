#!/usr/bin/env bash
# Runs the whole test suite several times in a row, in a shuffled order, while
# stress-ng keeps every core busy: a test that waits on time or on another
# test's order fails here. Uses the build scripts/test.sh made (build/ci,
# KQ_BUILD_DIR overrides it). Usage: scripts/stress-suite.sh [runs] (5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build/ci}
runs=${1:-5}
jobs=$(nproc 2>/dev/null || echo 2)
command -v stress-ng >/dev/null || "$root/scripts/install-deps.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
stress-ng --cpu "$jobs" --quiet &
stress_pid=$!
trap 'kill "$stress_pid" 2>/dev/null || true' EXIT
for run in $(seq "$runs"); do
    echo "run $run of $runs"
    ctest --test-dir "$build" --output-on-failure --schedule-random -j "$((jobs * 2))"
done
