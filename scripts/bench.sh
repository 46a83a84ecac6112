#!/usr/bin/env bash
# Builds the benchmarks in an optimised build folder of their own (Release,
# no sanitizers, no tests: build/bench; KQ_BENCH_BUILD_DIR overrides it),
# runs them with 5 repetitions, interleaved, and prints one line per comparison: the job,
# our figure, the outside peer's figure and the ratio ours/peer, from the
# medians (the record creations run once: the records they make are the
# ones the other database benchmarks read). Each side checks its results,
# and the two sides' results are compared: a mismatch shows as an error on
# its line, without a ratio. --quick runs every benchmark once, briefly, as
# a smoke run. --million adds the database benchmarks' 1,000,000-record
# size to 10,000 and 100,000 (several minutes more; KQ_BENCH_MILLION=1 in the
# environment does the same). Other arguments go to the benchmark program
# (e.g. --benchmark_filter=Md5). The raw results stay in the build folder as
# results.json. KQ_BENCH_JOBS sets the build's parallel jobs (default 2: the
# link steps are large).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BENCH_BUILD_DIR:-$root/build/bench}
jobs=${KQ_BENCH_JOBS:-2}

quick=0
extra=()
for arg in "$@"; do
    case "$arg" in
    --quick) quick=1 ;;
    --million) export KQ_BENCH_MILLION=1 ;;
    *) extra+=("$arg") ;;
    esac
done

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_BUILD_TESTS=OFF \
    -DKQ_SANITIZE=OFF -DKQ_FUZZ=OFF -DKQ_BUILD_BENCHMARKS=ON -DCMAKE_JOB_POOLS=link=1 \
    -DCMAKE_JOB_POOL_LINK=link >/dev/null
cmake --build "$build" -j "$jobs" --target kq_benchmarks
if [ ! -x "$build/benchmarks/kq_benchmarks" ]; then
    echo "bench: the benchmarks were not configured (Google Benchmark, OpenSSL, pixman or Lua 5.4 missing)" >&2
    exit 1
fi

if [ "$quick" -eq 1 ]; then
    runs=(--benchmark_min_time=0.01)
else
    # The repetitions of ours and the peer's interleave, so that a change
    # of the machine's load falls on both sides alike.
    runs=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true)
fi
results="$build/results.json"
# The progress goes to standard error; the table alone to standard output.
"$build/benchmarks/kq_benchmarks" "${runs[@]}" --benchmark_out="$results" --benchmark_out_format=json \
    ${extra[@]+"${extra[@]}"} >&2
python3 "$root/benchmarks/bench_table.py" "$results"
