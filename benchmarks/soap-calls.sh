#!/bin/bash
# 1,000 SOAP calls against kqclient's SOAP server: a Python client posts
# the same add of two longints, one connection per call, to the sample's
# published method Web_add at /KQSOAP/ of kqclient's web server (started
# with --web-port on the sample) and, as the peer doing the same work, to
# the add of a Spyne service (app/kqclient/tests/data/soap_service.py),
# rounds interleaved. Every reply must carry the sum, else the script
# prints an error and no ratio. Prints the calls per second of each (the
# median of the rounds) and the ratio ours / Spyne.
#
# usage: benchmarks/soap-calls.sh [BUILD_DIR] (default build/ci; an optimised
# build measures the program, a sanitized one mostly the sanitizers)
# Environment: KQ_SOAP_CALLS (1000), KQ_SOAP_ROUNDS (3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/ci}" && pwd)
calls=${KQ_SOAP_CALLS:-1000}
rounds=${KQ_SOAP_ROUNDS:-3}
python=/usr/bin/python3
"$python" -c 'import spyne' 2>/dev/null || { echo "soap-calls.sh: python3-spyne is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kq-soap-calls-XXXXXX")
server_pid= client_pid= spyne_pid=
finish() {
    [ -n "$spyne_pid" ] && kill "$spyne_pid" 2>/dev/null && wait "$spyne_pid" 2>/dev/null || true
    if [ -n "$client_pid" ]; then
        printf 'keydown 17\nkey 81 113\nkeyup 17\n' >"$work/input"
        wait "$client_pid" 2>/dev/null || true
    fi
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/served" "$work/data" "$work/config" "$work/tmp"
cp -a "$build/sample/." "$work/served/"
"$build/kqserver" --port 0 --folder "$work/served" --files "$work/served/files" --files-base Sample \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
port=
for _ in $(seq 1 300); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.out")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "soap-calls.sh: kqserver did not start" >&2; exit 1; }

printf 'design-pw\n' | XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
    TMPDIR="$work/tmp" KQ_HEADLESS_INPUT="$work/input" "$build/kqclient" --headless --server "127.0.0.1:$port" \
    --user Designer --password-stdin --web-port 0 >"$work/client.out" 2>&1 &
client_pid=$!
web_port=
for _ in $(seq 1 600); do
    web_port=$(sed -n 's/.*web server listens on port \([0-9]*\),.*/\1/p' "$work/client.out")
    [ -n "$web_port" ] && break
    sleep 0.1
done
[ -n "$web_port" ] || { echo "soap-calls.sh: the web server did not start" >&2; cat "$work/client.out" >&2; exit 1; }

"$python" "$root/app/kqclient/tests/data/soap_service.py" >"$work/spyne.out" 2>"$work/spyne.err" &
spyne_pid=$!
spyne_port=
for _ in $(seq 1 300); do
    spyne_port=$(head -n 1 "$work/spyne.out" 2>/dev/null || true)
    [ -n "$spyne_port" ] && break
    sleep 0.1
done
[ -n "$spyne_port" ] || { echo "soap-calls.sh: the Spyne service did not start" >&2; exit 1; }

cat >"$work/calls.py" <<'PY'
import http.client, sys, time
host, port, path, name, ns, first, second, result, calls = sys.argv[1:10]
envelope = ('<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            '<soap:Body><m:%s xmlns:m="%s"><%s xsi:type="xsd:int">%%d</%s><%s xsi:type="xsd:int">2</%s></m:%s>'
            '</soap:Body></soap:Envelope>' % (name, ns, first, first, second, second, name))
start = time.monotonic()
for i in range(int(calls)):
    body = (envelope % i).encode()
    connection = http.client.HTTPConnection(host, int(port), timeout=60)
    connection.request("POST", path, body, {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": name})
    reply = connection.getresponse().read().decode()
    connection.close()
    expected = ">%d</" % (i + 2)
    if expected not in reply or result not in reply:
        sys.stderr.write("wrong reply to call %d: %s\n" % (i, reply))
        sys.exit(1)
print("%.1f" % (int(calls) / (time.monotonic() - start)))
PY
ours_call() { "$python" "$work/calls.py" 127.0.0.1 "$web_port" /KQSOAP/ Web_add urn:kq Vexo_arg1 Vexo_arg2 Vexo_arg0 "$calls"; }
theirs_call() { "$python" "$work/calls.py" 127.0.0.1 "$spyne_port" /soap11 add urn:kq:test a b addResult "$calls"; }
ours=() theirs=()
for round in $(seq 1 "$rounds"); do
    ours+=("$(ours_call)") || { echo "soap-calls.sh: ERROR: kqclient's replies are wrong; no ratio" >&2; exit 1; }
    theirs+=("$(theirs_call)") || { echo "soap-calls.sh: ERROR: Spyne's replies are wrong; no ratio" >&2; exit 1; }
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ours_median=$(median "${ours[@]}")
theirs_median=$(median "${theirs[@]}")
echo "$calls SOAP calls (add of two longints, one connection each), $rounds rounds interleaved:"
echo "  kqclient SOAP server: $ours_median calls/s (${ours[*]})"
echo "  Spyne (wsgiref):      $theirs_median calls/s (${theirs[*]})"
awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "  ratio kqclient / Spyne: %.3f\n", a / b }'
