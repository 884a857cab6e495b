#!/usr/bin/env bash
# Cold start to the first painted page and memory with that page: TalvoBrowser
# against WebKitGTK's own MiniBrowser and GNOME Web, in alternating rounds, each
# run on a fresh data folder; TalvoBrowser's second window as well. Measure on
# the reserved cores only: flock /tmp/bench.lock taskset -c 0,1 bench/startup/startup.sh
# Usage: bench/startup/startup.sh [ROUNDS] [TalvoBrowser binary]
set -euo pipefail
cd "$(dirname "$0")/../.."

rounds="${1:-5}"
talvo="$(realpath "${2:-build/TalvoBrowser/app/TalvoBrowser}")"
mini="$(dpkg -L libwebkitgtk-6.0-4 2>/dev/null | grep -m1 '/MiniBrowser$' || true)"
if ! command -v epiphany >/dev/null; then
  echo "Installing GNOME Web (epiphany-browser) for the comparison"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends epiphany-browser >/dev/null
fi

programs=("TalvoBrowser+=$talvo {url}")
[ -n "$mini" ] && programs+=("MiniBrowser=$mini {url}") || echo "MiniBrowser not installed (libwebkitgtk-6.0-4)"
# GNOME Web's web process dies inside its bubblewrap sandbox in a container
# (no user namespaces); unsandboxed it starts sooner and lighter than it would
# on a desktop, so the comparison only gets harder for us.
command -v epiphany >/dev/null &&
  programs+=("GNOME Web=env WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 $(command -v epiphany) {url}")

run=(python3 bench/startup/startbench.py "$rounds" "${programs[@]}")
# A desktop always has a session bus; without one, every browser waits out
# D-Bus time-outs (accessibility bus, portals) that no user sees.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  run=(dbus-run-session -- "${run[@]}")
fi
if [ -z "${DISPLAY:-}" ]; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}"
