#!/usr/bin/env bash
# Installs what the build needs, builds everything with the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, runs the tests, then builds
# the fuzz targets with clang and runs each for a few seconds over its seeds
# (scripts/fuzz.sh). The build folder is build/test (KQ_BUILD_DIR overrides it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build/test}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
# The foundation's include edges stay within their ceilings.
python3 "$root/scripts/check-layering.py" "$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_BUILD_TESTS=ON -DKQ_SANITIZE=ON
cmake --build "$build" -j "$jobs"
# A sanitizer finding fails its test: leaks included, with a stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
"$root/scripts/fuzz.sh" 3
