#!/usr/bin/env bash
# Builds the program and its tools in an optimised build (build/release) and
# starts kqclient with the arguments given (see `kqclient --help`). Without a
# display (no DISPLAY or WAYLAND_DISPLAY) the program takes its headless
# frame by itself; --headless asks for it anyway. SIGTERM, Ctrl-C or closing
# the window ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build/release}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs"

exec "$build/kqclient" "$@"
