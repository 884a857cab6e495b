#!/usr/bin/env bash
# Runs a command in its own D-Bus session with a private, unlocked keyring:
#   with-test-keyring.sh <command> [arguments...]
# HOME and the data folders point into a temporary folder, so the user's own
# keyring is never touched. The keyring daemon is this script's own background
# job and is ended by its pid.
set -euo pipefail

if [[ "${1:-}" != "--inside" ]]; then
  exec dbus-run-session -- "$0" --inside "$@"
fi
shift

scratch=$(mktemp -d)
daemon=""
# The command runs with this in its environment, and so do the helper processes
# the web engine starts for it. Not exported: the script's own tools do not carry it.
marker="TALVO_TEST_SCRATCH=$scratch"
leftoverWaitSteps=600 # of 0.1 s

# A process started for the command that is still alive. The engine's helpers
# outlive the command for a moment and may still write into the cache folder.
# One grep over every environment: a process per file is slow on a busy machine.
hasLeftover() {
  grep -qszxF -- "$marker" /proc/[0-9]*/environ
}

cleanup() {
  if [[ -n "$daemon" ]]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  for _ in $(seq "$leftoverWaitSteps"); do
    hasLeftover || break
    sleep 0.1
  done
  # The command's own status stands: a folder that cannot go is only reported.
  rm -rf "$scratch" 2>/dev/null || echo "with-test-keyring.sh: could not remove $scratch" >&2
}
trap cleanup EXIT

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Under the leak checker (scripts/sanitize), libsecret's own leaks are added to
# the suppressions for the suites that talk to the keyring, and only for them.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
  given="${BASH_REMATCH[1]}"
  cat "$given" "$(dirname "$0")/../sanitizer/lsan-secret-service.supp" >"$scratch/lsan.supp"
  export LSAN_OPTIONS="${LSAN_OPTIONS/suppressions=$given/suppressions=$scratch/lsan.supp}"
fi

# The password on standard input creates and unlocks the login keyring: no prompt.
gnome-keyring-daemon --foreground --components=secrets --unlock <<<"talvo-test-keyring" \
  >"$scratch/keyring.log" 2>&1 &
daemon=$!

owned=""
for _ in $(seq 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
    owned=yes
    break
  fi
  if ! kill -0 "$daemon" 2>/dev/null; then break; fi
  sleep 0.05
done
if [[ -z "$owned" ]]; then
  echo "the test keyring did not start:" >&2
  cat "$scratch/keyring.log" >&2
  exit 1
fi

export TALVO_TEST_SECRET_SERVICE=keyring
status=0
env "$marker" "$@" || status=$?
exit "$status"
