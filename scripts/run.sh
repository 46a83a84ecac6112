#!/usr/bin/env bash
# Builds the programs and their tools in an optimised build (build/release).
#
# Without arguments, or with "sample [USER]" (or a sample user's name alone),
# it runs the sample application:
# kqserver serves a copy of the built sample (samples/sample.structure, with
# the records of samples/sample.records, which the build stores with it) in
# the background on a free loopback port, kqclient connects to it and logs
# in as the sample user (Alice by default; Bob may not read the salaries,
# which the server refuses), opens the database and runs its start-up
# methods. With a display it runs in its window until the user quits (the
# start-up shows the customer list); headless (no display,
# or KQ_HEADLESS=1) it prints its tables, fields, forms and methods, and
# ends. Then the server is stopped.
#
# With other arguments it starts kqclient with them (see `kqclient --help`).
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the program takes its
# headless frame by itself; --headless asks for it anyway. SIGTERM, Ctrl-C or
# closing the window ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KQ_BUILD_DIR:-$root/build/release}
jobs=${KQ_JOBS:-$(nproc 2>/dev/null || echo 2)}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs"

# The sample's users may be named without "sample" before them.
case "${1:-}" in
    Alice|Bob|Designer|Administrator) set -- sample "$@" ;;
    ""|sample|-*) ;;
    *) echo "run.sh: \"$1\" is neither an option nor a sample user; the sample's users are" \
            "Alice, Bob, Designer and Administrator (bash scripts/run.sh sample USER), and" \
            "bash scripts/run.sh --help lists kqclient's options" >&2
       exit 2 ;;
esac
if [ $# -gt 0 ] && [ "$1" != "sample" ]; then
    # kqclient without a server to connect to waits for events until it is
    # told to end: say so before it starts.
    case " $* " in
        *" --server "*|*" --help "*|*" --quit "*) ;;
        *) echo "run.sh: no --server HOST:PORT given: kqclient starts without a server and waits;" \
                "Ctrl-C ends it (\"bash scripts/run.sh sample [USER]\" runs the sample)" >&2 ;;
    esac
    exec "$build/kqclient" "$@"
fi

user=${2:-Alice}
# The sample users' passwords (sample data, written in samples/sample.structure).
case "$user" in
    Alice) password=alice-pw ;;
    Bob) password=bob-pw ;;
    Designer) password=design-pw ;;
    Administrator) password=admin-pw ;;
    *) echo "run.sh: the sample's users are Alice, Bob, Designer and Administrator" >&2; exit 2 ;;
esac

# A scratch place of the user's own for the served copy, the client's
# caches and the programs' runtime folder; removed at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/kq-sample-XXXXXX")
chmod 700 "$work"
server_pid=
finish() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid"
        wait "$server_pid" || true
    fi
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/served" "$work/data" "$work/config"
cp -a "$build/sample/." "$work/served/"
"$build/kqserver" --port 0 --folder "$work/served" --files "$work/served/files" --files-base Sample \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!

port=
for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "run.sh: kqserver did not start:" >&2
    cat "$work/server.err" >&2
    exit 1
fi
echo "run.sh: kqserver serves the sample on 127.0.0.1:$port; logging in as $user"

# With a display the sample opens in the program's window and runs until the
# user quits; headless (no display, or KQ_HEADLESS=1) it prints what it
# opened and ends.
session=(--headless --show)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KQ_HEADLESS:-}" ]; then
    session=()
    echo "run.sh: the sample opens in its window with the customer list;" \
        "Ctrl+Q or closing the window ends it"
fi
# The password goes through the standard input, never the command line.
printf '%s\n' "$password" | XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
    "$build/kqclient" "${session[@]}" --server "127.0.0.1:$port" --user "$user" --password-stdin
