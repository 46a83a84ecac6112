#!/usr/bin/env bash
# Installs what the build needs, then makes one clang build of everything: the
# libraries instrumented for AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer's coverage, the tests and the fuzz targets linked against them.
# Runs the tests, then each fuzz target for a few seconds over its seeds
# (scripts/fuzz.sh, on the same build). The build folder is build/ci
# (KQ_BUILD_DIR overrides it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build/ci}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
# Includes and CMake links follow the layer map (cmake/layers.map).
python3 "$root/scripts/check-layering.py" "$root"
# A call whose answer is thrown away says why.
python3 "$root/scripts/check-discards.py" "$root"
# Each test program runs as a few shards rather than one process per case,
# with precompiled headers, unoptimised test sources compiled in batches (a
# unity build), the code that does not run hot unoptimised as well, and the
# fuzzer's coverage only where the fuzz targets take it
# (cmake/KqBuildSpeed.cmake). Line tables are all the debug information
# the sanitizers' stacks need for their file:line.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DKQ_BUILD_TESTS=ON -DKQ_FUZZ=ON -DKQ_TEST_SHARDS=4 \
    -DKQ_PRECOMPILED_HEADERS=ON -DKQ_UNOPTIMIZED_TEST_CODE=ON -DKQ_UNITY_BUILD=ON \
    -DKQ_UNOPTIMIZED_LIBRARIES=ON
cmake --build "$build" -j "$jobs"
# The sources compile in batches over precompiled headers, where one may
# lean on another's includes: the sources and headers the last commits
# changed must also compile alone, without the precompiled headers.
python3 "$root/scripts/check-own-includes.py" "$root" "$build" --commits 30 --jobs "$jobs"
# A sanitizer finding fails its test: leaks included, with a stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The SDL frame's tests need a display: a virtual one when Xvfb is there
# (they skip without any).
if [[ -z "${DISPLAY:-}" ]] && command -v Xvfb >/dev/null; then
    display_number=99
    while [[ -e /tmp/.X${display_number}-lock ]]; do display_number=$((display_number + 1)); done
    Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    export DISPLAY=":$display_number"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display_number ]] && break; sleep 0.1; done
fi
# Most tests wait on a server or a peer far more than they compute: twice as
# many run at once as there are cores. A failed test program is not run
# again: each test waits on the events it needs, so one that fails under
# load has a fault to find.
ctest --test-dir "$build" --output-on-failure -j "$((jobs * 2))"
KQ_FUZZ_BUILD_DIR=$build KQ_FUZZ_BUILT=1 KQ_FUZZ_PARALLEL=$jobs "$root/scripts/fuzz.sh" 2
