#!/usr/bin/env bash
# Cold start to the first painted page: TalvoBrowser against WebKitGTK's own
# MiniBrowser, both started the same way with a fresh TALVO_HOME per run.
# Usage: bench/startup/startup.sh [RUNS] [TalvoBrowser binary]
set -euo pipefail
cd "$(dirname "$0")/../.."

runs="${1:-10}"
talvo="${2:-build/TalvoBrowser/app/TalvoBrowser}"
tool=../shared/tools/startbench.py
[ -f "$tool" ] || tool=/work/shared/tools/startbench.py
peer="$(dpkg -L libwebkitgtk-6.0-4 2>/dev/null | grep -m1 '/MiniBrowser$' || true)"

# A desktop always has a session bus; without one, both browsers wait out
# D-Bus time-outs (accessibility bus, portals) that no user sees.
bus=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  bus=(dbus-run-session --)
fi

measure() {
  if [ -z "${DISPLAY:-}" ]; then
    "${bus[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$tool" "$runs" -- "$@"
  else
    "${bus[@]}" python3 "$tool" "$runs" -- "$@"
  fi
}

median() { sed -n 's/.*median=\([0-9.-]*\).*/\1/p'; }

echo "TalvoBrowser: $talvo"
ours="$(measure "$talvo" '{url}')"
echo "  $ours"
if [ -z "$peer" ]; then
  echo "MiniBrowser not installed (libwebkitgtk-6.0-4); no peer figure"
  exit 0
fi
echo "MiniBrowser: $peer"
theirs="$(measure "$peer" '{url}')"
echo "  $theirs"
a="$(echo "$ours" | median)"
b="$(echo "$theirs" | median)"
python3 -c "a=float('$a'); b=float('$b'); print('ratio TalvoBrowser/MiniBrowser (median): %.2f' % (a / b) if a > 0 and b > 0 else 'ratio: n/a')"
