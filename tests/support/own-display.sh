#!/usr/bin/env bash
# Runs a suite on an X display of its own. Suites that type real keys or need
# their window active and focused: on the shared display a window of a suite
# running beside it could take the keys or the focus.
set -euo pipefail
ready=$(mktemp -u)
mkfifo "$ready"
log=$(mktemp)
# -noreset: by default the server resets when its last client leaves, and a
# client connecting during that reset is refused. The walks quit one browser
# and start the next at once, which a busy machine turned into "cannot open
# display" now and then.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$ready" "$log"' EXIT
read -r display <"$ready"
status=0
DISPLAY=":$display" "$@" || status=$?
# A failed suite shows what its server said, in case the server was the cause.
if [ "$status" -ne 0 ] && [ -s "$log" ]; then
  echo "X server :$display said:" >&2
  cat "$log" >&2
fi
exit "$status"
