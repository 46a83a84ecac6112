#!/bin/bash
# The web server's static file over TLS against nginx with TLS: ApacheBench
# fetches one 10 KB file, a handshake per request, from kqclient's secure
# port and from nginx, both with the same self-signed certificate
# (requests per second of each and the ratio ours / nginx).
#
# usage: benchmarks/web-ab-tls.sh [BUILD_DIR]
# Environment: KQ_AB_REQUESTS (20000), KQ_AB_CONCURRENCY (32), KQ_AB_ROUNDS (3).
KQ_AB_TLS=1 exec "$(dirname "$0")/web-ab.sh" "$@"
