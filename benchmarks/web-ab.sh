#!/bin/bash
# The web server's static file against nginx: ApacheBench fetches one 10 KB
# file, one request per connection (the web server closes every connection
# after its reply; nginx serves with keep-alive off), from kqclient's web
# server started with --web-port on the sample, and from nginx serving the
# same file, repetitions interleaved. Both replies must carry the same
# bytes, else the script prints an error and no ratio. Prints one line per
# server with its requests per second (the median of the repetitions) and
# the ratio ours / nginx.
#
# With KQ_AB_TLS=1 (benchmarks/web-ab-tls.sh) both serve the file over TLS
# instead, with the same self-signed certificate the openssl program makes
# (one handshake per request, as the connections are not kept).
#
# With KQ_AB_TAGS=1 (benchmarks/web-tags.sh) it measures a page with tags
# instead, alone: 50 KQVAR tags and one KQLOOP of 100 rows over an array
# the sample's method "Web rows" fills; the page must read as expected.
#
# usage: benchmarks/web-ab.sh [BUILD_DIR] (default build/ci; an optimised
# build measures the program, a sanitized one mostly the sanitizers)
# Environment: KQ_AB_REQUESTS (20000), KQ_AB_CONCURRENCY (32), KQ_AB_ROUNDS (3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/ci}" && pwd)
requests=${KQ_AB_REQUESTS:-20000}
concurrency=${KQ_AB_CONCURRENCY:-32}
rounds=${KQ_AB_ROUNDS:-3}
for tool in ab nginx curl python3; do
    command -v "$tool" >/dev/null || { echo "web-ab.sh: $tool is missing (apache2-utils, nginx-light)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kq-web-ab-XXXXXX")
server_pid= client_pid= nginx_pid=
finish() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    if [ -n "$client_pid" ]; then
        printf 'keydown 17\nkey 81 113\nkeyup 17\n' >"$work/input"
        wait "$client_pid" 2>/dev/null || true
    fi
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/served" "$work/data" "$work/config" "$work/tmp" "$work/nginx/html" "$work/nginx/logs"
tls=${KQ_AB_TLS:-0}
client_tls=()
if [ "$tls" = 1 ]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/key.pem" \
        -out "$work/cert.pem" -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
    client_tls=(--web-secure-port 0 --web-certificate "$work/cert.pem" --web-key "$work/key.pem")
fi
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
[ -n "$port" ] || { echo "web-ab.sh: kqserver did not start" >&2; exit 1; }

printf 'design-pw\n' | XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
    TMPDIR="$work/tmp" KQ_HEADLESS_INPUT="$work/input" "$build/kqclient" --headless --server "127.0.0.1:$port" \
    --user Designer --password-stdin --web-port 0 "${client_tls[@]}" >"$work/client.out" 2>&1 &
client_pid=$!
web_port= secure_port=
for _ in $(seq 1 600); do
    web_port=$(sed -n 's/.*web server listens on port \([0-9]*\),.*/\1/p' "$work/client.out")
    secure_port=$(sed -n 's/.*web server listens for TLS connections on port \([0-9]*\)$/\1/p' "$work/client.out")
    [ -n "$web_port" ] && { [ "$tls" != 1 ] || [ -n "$secure_port" ]; } && break
    sleep 0.1
done
[ -n "$web_port" ] || { echo "web-ab.sh: the web server did not start" >&2; cat "$work/client.out" >&2; exit 1; }
if [ "$tls" = 1 ] && [ -z "$secure_port" ]; then
    echo "web-ab.sh: the web server's secure port did not open" >&2; cat "$work/client.out" >&2; exit 1
fi
folder=$(sed -n 's/.*web server listens on port [0-9]*, web folder \(.*\)$/\1/p' "$work/client.out")

if [ "${KQ_AB_TAGS:-0}" = 1 ]; then
    python3 - "$folder/tags.shtml" "$work/tags.expected" <<'PAGE'
import sys
page = ["<HTML><BODY><!--KQACTION/Web rows-->\n"]
expected = ["<HTML><BODY>\n"]
for n in range(1, 51):
    page.append("<P><!--KQVAR aWebRows{%d}--></P>\n" % n)
    expected.append("<P>%d</P>\n" % (n * 3))
page.append("<TABLE><!--KQLOOP aWebRows--><TR><TD><!--KQVAR aWebRows--></TD><TD><!--KQVAR aWebRows{aWebRows}--></TD></TR><!--KQENDLOOP--></TABLE>\n</BODY></HTML>\n")
expected.append("<TABLE>" + "".join("<TR><TD>%d</TD><TD>%d</TD></TR>" % (n, n * 3) for n in range(1, 101)) + "</TABLE>\n</BODY></HTML>\n")
open(sys.argv[1], "w").write("".join(page))
open(sys.argv[2], "w").write("".join(expected))
PAGE
    tags_url="http://127.0.0.1:$web_port/tags.shtml"
    curl -s -o "$work/tags.body" "$tags_url"
    if ! cmp -s "$work/tags.body" "$work/tags.expected"; then
        diff "$work/tags.body" "$work/tags.expected" | head -5 >&2
        echo "web-ab.sh: ERROR: the page with tags does not read as expected; no figure" >&2
        exit 1
    fi
    rates=()
    for round in $(seq 1 "$rounds"); do
        out=$(ab -q -n "$requests" -c "$concurrency" "$tags_url" 2>&1)
        if ! grep -q "^Failed requests: *0$" <<<"$out" || grep -q "^Non-2xx responses" <<<"$out"; then
            echo "web-ab.sh: ERROR: failed requests against $tags_url" >&2
            exit 1
        fi
        rates+=("$(sed -n 's/^Requests per second: *\([0-9.]*\).*/\1/p' <<<"$out")")
    done
    rate=$(printf '%s\n' "${rates[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    echo "page of 50 KQVAR tags and a KQLOOP of 100 rows, ab -n $requests -c $concurrency, $rounds rounds:"
    echo "  kqclient web server: $rate requests/s (${rates[*]})"
    exit 0
fi

python3 -c 'import sys; sys.stdout.write("".join(chr(65 + (i * 7) % 26) for i in range(10240)))' >"$folder/static.html"
cp "$folder/static.html" "$work/nginx/html/static.html"
# nginx's worker may run as another user: its files are readable to all.
chmod a+rx "$work" "$work/nginx" "$work/nginx/html"
chmod a+r "$work/nginx/html/static.html"
nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    keepalive_timeout 0;
    server {
        listen 127.0.0.1:$nginx_port$( [ "$tls" = 1 ] && echo " ssl" );
        $( [ "$tls" = 1 ] && echo "ssl_certificate $work/cert.pem; ssl_certificate_key $work/key.pem; ssl_protocols TLSv1.2 TLSv1.3;" )
        root $work/nginx/html;
    }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
scheme=http curl_tls=()
if [ "$tls" = 1 ]; then
    scheme=https curl_tls=(--cacert "$work/cert.pem") web_port=$secure_port
fi
for _ in $(seq 1 100); do
    curl -s "${curl_tls[@]}" -o /dev/null "$scheme://127.0.0.1:$nginx_port/static.html" && break
    sleep 0.1
done

ours_url="$scheme://127.0.0.1:$web_port/static.html"
nginx_url="$scheme://127.0.0.1:$nginx_port/static.html"
curl -s "${curl_tls[@]}" -o "$work/ours.body" "$ours_url"; curl -s "${curl_tls[@]}" -o "$work/nginx.body" "$nginx_url"
if ! cmp -s "$work/ours.body" "$work/nginx.body"; then
    ls -l "$work/ours.body" "$work/nginx.body" >&2
    echo "web-ab.sh: ERROR: the two servers send different bytes for the file; no ratio" >&2
    exit 1
fi

run_ab() {
    local out
    out=$(ab -q -n "$requests" -c "$concurrency" "$1" 2>&1)
    if ! grep -q "^Failed requests: *0$" <<<"$out" || grep -q "^Non-2xx responses" <<<"$out"; then
        echo "web-ab.sh: ERROR: failed requests against $1" >&2
        grep -E "^(Complete|Failed|Non-2xx)" <<<"$out" >&2
        exit 1
    fi
    sed -n 's/^Requests per second: *\([0-9.]*\).*/\1/p' <<<"$out"
}
ours=() theirs=()
for round in $(seq 1 "$rounds"); do
    ours+=("$(run_ab "$ours_url")")
    theirs+=("$(run_ab "$nginx_url")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ours_median=$(median "${ours[@]}")
theirs_median=$(median "${theirs[@]}")
echo "static 10 KB file$( [ "$tls" = 1 ] && echo " over TLS" ), ab -n $requests -c $concurrency, $rounds rounds interleaved:"
echo "  kqclient web server: $ours_median requests/s (${ours[*]})"
echo "  nginx:               $theirs_median requests/s (${theirs[*]})"
awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "  ratio kqclient / nginx: %.3f\n", a / b }'
