#!/bin/bash
# The web server's pages with tags: a page of 50 KQVAR tags and one KQLOOP
# of 100 rows, fetched by ApacheBench from kqclient's web server on the
# sample (requests per second, alone; the page is checked first).
#
# usage: benchmarks/web-tags.sh [BUILD_DIR]
# Environment: KQ_AB_REQUESTS (20000), KQ_AB_CONCURRENCY (32), KQ_AB_ROUNDS (3).
KQ_AB_TAGS=1 exec "$(dirname "$0")/web-ab.sh" "$@"
