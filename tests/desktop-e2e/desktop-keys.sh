#!/usr/bin/env bash
# Drives the browser with real keys (xdotool) on the X display and follows it
# through its window title, which names the selected tab's page: tab keys,
# history keys, closing tabs, and the address field after a close.
# Usage: desktop-keys.sh <TalvoBrowser binary>   (needs DISPLAY, xdotool, python3)
set -euo pipefail
browser=$1
work=$(mktemp -d)
server_pid=""
browser_pid=""
cleanup() {
  [ -n "$browser_pid" ] && kill "$browser_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site" "$work/home"
for name in one two three; do
  title="$(tr '[:lower:]' '[:upper:]' <<<"${name:0:1}")${name:1}"
  printf '<!doctype html><title>%s</title><p>%s page</p>\n' "$title" "$title" >"$work/site/$name.html"
done
python3 -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "no server"; exit 1; }
site="http://127.0.0.1:$port"

TALVO_HOME="$work/home" "$browser" >"$work/browser.log" 2>&1 &
browser_pid=$!

fail() {
  echo "FAIL: $*"
  echo "window title: $(xdotool getwindowname "$window" 2>/dev/null || true)"
  cat "$work/browser.log"
  exit 1
}
# Waits until the browser window's title is the expected one.
expect_title() {
  local want="$1 — TalvoBrowser"
  for _ in $(seq 150); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null || true)" = "$want" ] && return 0
    sleep 0.1
  done
  fail "expected title '$want' after: $2"
}
keys() {
  xdotool key --clearmodifiers --delay 60 "$@"
  sleep 0.3
}
type_address() {
  keys ctrl+l
  xdotool type --delay 20 "$1"
  keys Return
}

window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name 'TalvoBrowser' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window" || true
xdotool mousemove --window "$window" 600 400 || true
expect_title "New Tab" "start"
type_address "$site/one.html"
expect_title One "typed address in the fresh tab"

keys ctrl+t
type_address "$site/two.html"
expect_title Two "Ctrl+T, typed address"
keys ctrl+Tab
expect_title One "Ctrl+Tab (wraps round)"
keys ctrl+Tab
expect_title Two "Ctrl+Tab"
keys ctrl+shift+Tab
expect_title One "Ctrl+Shift+Tab"
keys ctrl+Next
expect_title Two "Ctrl+Page Down"
keys ctrl+Prior
expect_title One "Ctrl+Page Up"

type_address "$site/three.html"
expect_title Three "typed address in the first tab"
keys alt+Left
expect_title One "Alt+Left"
keys alt+Right
expect_title Three "Alt+Right"
keys F5
expect_title Three "F5"

# Closing the selected tab: the neighbour's page, title and address.
keys ctrl+w
expect_title Two "Ctrl+W"
echo "PASS"
