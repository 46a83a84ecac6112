#!/usr/bin/env bash
# Runs a command on an X display of its own: a private Xvfb on the first free
# display number, gone when the command ends. For the tests that change what
# every client of a display shares (its keyboard map), so that the tests
# running beside them on the common display never see it. Without Xvfb the
# command runs without a display (the SDL tests then skip).
set -euo pipefail
if ! command -v Xvfb >/dev/null; then
    exec env -u DISPLAY -u WAYLAND_DISPLAY "$@"
fi
folder=$(mktemp -d)
mkfifo "$folder/number"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$folder/number" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
number=""
read -r -t 20 number < "$folder/number" || true
if [[ -z "$number" ]]; then
    echo "own-display: Xvfb gave no display number" >&2
    exit 1
fi
DISPLAY=":$number" KQ_PRIVATE_DISPLAY=1 "$@"
