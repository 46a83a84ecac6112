#!/usr/bin/env bash
# Builds the program's libraries and tools in an optimised build (build/release).
# The program itself (kqclient) does not exist yet: its entry arrives with the
# application shell, and this script says so rather than pretend to run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build/release}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs"

if [ -x "$build/kqclient" ]; then
    exec "$build/kqclient" "$@"
fi
echo "Built the KQClient libraries and tools in $build."
echo "The kqclient program is not built yet: its entry comes with the application shell."
