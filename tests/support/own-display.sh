#!/usr/bin/env bash
# Runs a suite on an X display of its own. Suites that type real keys or need
# their window active and focused: on the shared display a window of a suite
# running beside it could take the keys or the focus.
set -euo pipefail
ready=$(mktemp -u)
mkfifo "$ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$ready"' EXIT
read -r display <"$ready"
DISPLAY=":$display" "$@"
