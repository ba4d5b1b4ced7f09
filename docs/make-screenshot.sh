#!/bin/sh
# Makes docs/terminal.png from a real run: silnia in a tmux terminal, once
# with a result and once with a range error, rendered from what the
# terminal holds (tmux capture-pane, then aha to HTML, then headless
# Chromium). Needs the Debian packages tmux, aha and chromium.
set -eu
cd "$(dirname "$0")/.."

for tool in tmux aha chromium; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install $tool)" >&2; exit 1; }
done
if [ ! -x build/program/bin/silnia ]; then
  cmake --workflow --preset program >/dev/null
fi

socket="silnia-screenshot-$$"
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# tmux shows UTF-8 only when its locale says so.
export LC_ALL=C.UTF-8
pane() { tmux -L "$socket" "$@"; }

TERM=xterm-256color pane new-session -d -x 62 -y 25 -c "$PWD/build/program/bin" \
  "env PS1='\$ ' sh"

waitFor() {
  tries=0
  until pane capture-pane -p | grep -c -F "$1" | grep -q -x "$2"; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "timed out waiting for: $1" >&2; pane capture-pane -p >&2; exit 1; }
    sleep 0.1
  done
}

run() {
  number=$1
  count=$2
  waitFor '$' "$count"
  pane send-keys "./silnia" Enter
  waitFor "naturalną:" "$count"
  pane send-keys "$number" Enter
  waitFor "Zaraz" "$count"
  sleep 0.3
  pane send-keys Space
}

run 21 1
run 34 2
waitFor '$' 3
# Without the empty rows below the last prompt.
pane capture-pane -e -p | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/screen.ansi"
height=$(( $(wc -l <"$work/screen.ansi") * 19 + 30 ))

aha --black --title silnia <"$work/screen.ansi" |
  sed 's|</head>|<style>body{margin:0;padding:12px 16px}pre{margin:0;font:15px/1.25 "DejaVu Sans Mono",monospace}</style></head>|' \
    >"$work/screen.html"

sandbox=""
[ "$(id -u)" -ne 0 ] || sandbox="--no-sandbox"
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/profile" $sandbox \
  --hide-scrollbars --window-size=600,$height --screenshot="$PWD/docs/terminal.png" \
  "file://$work/screen.html" 2>/dev/null
echo "wrote docs/terminal.png"
