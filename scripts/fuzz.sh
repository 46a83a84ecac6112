#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz; KQ_FUZZ_BUILD_DIR overrides
# it) and runs each over its seed corpus (fuzz/corpus/<target>) for the given
# number of seconds (default 5). New inputs go to build/fuzz/corpus/<target>,
# never into the repository; an input that crashes, leaks or runs into
# undefined behaviour is kept as build/fuzz/findings/<target>/crash-... and
# makes the script fail. KQ_FUZZ_TARGETS (names without "fuzz_") picks
# targets; KQ_FUZZ_PARALLEL runs that many at once (default 1). KQ_FUZZ_BUILT=1
# runs the targets of a build made already (the test command's), without
# configuring or building.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
build=${KQ_FUZZ_BUILD_DIR:-$root/build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
parallel=${KQ_FUZZ_PARALLEL:-1}

if [ "${KQ_FUZZ_BUILT:-0}" != 1 ]; then
    "$root/scripts/install-deps.sh"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only \
        -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DKQ_FUZZ=ON -DKQ_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target kq_fuzz
fi

if [ -n "${KQ_FUZZ_TARGETS:-}" ]; then
    read -r -a targets <<<"$KQ_FUZZ_TARGETS"
else
    targets=()
    for exe in "$build"/fuzz/fuzz_*; do
        targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
    done
fi

# libFuzzer stops once the whole seconds since its start exceed its limit:
# a limit of N runs N + 1 seconds.
limit=$((seconds > 1 ? seconds - 1 : 1))

# Runs one target; its log stays in build/fuzz/logs/<target>.log.
run_one() {
    local name=$1
    local seeds="$root/fuzz/corpus/$name"
    local work="$build/corpus/$name"
    local findings="$build/findings/$name"
    local log="$build/logs/$name.log"
    rm -rf "$findings"
    mkdir -p "$work" "$findings" "$build/logs" "$seeds"
    local status=0
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
        "$build/fuzz/fuzz_$name" -max_total_time="$limit" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$name: FAULT after ${runs:-?} runs (log: $log)"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 || true
        ls "$findings" | sed 's/^/    /'
        return 1
    fi
    echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, no fault"
}

failed=0
running=0
for name in "${targets[@]}"; do
    if [ "$parallel" -le 1 ]; then
        run_one "$name" || failed=$((failed + 1))
        continue
    fi
    # A new target starts as soon as any running one ends.
    if [ "$running" -ge "$parallel" ]; then
        wait -n || failed=$((failed + 1))
        running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
    echo "fuzz: $failed of ${#targets[@]} targets found a fault"
    exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds} s each without a fault"
