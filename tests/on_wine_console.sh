#!/bin/sh
# Runs a probe of silnia.exe on a wine console and checks what it found.
# Wine gives a program a console only on a terminal, so the probe runs
# inside a detached tmux session; it writes its finding, one line, to the
# file named by its argument. Usage: on_wine_console.sh PROBE WANTED
# It may skip where tmux or a wine console is missing, but not under CI=true:
# only there can the program be seen on a console.
set -u
probe=$1
wanted=$2
startWine=$(cd "$(dirname "$0")/../cmake" && pwd)/wine.sh
skipStatus=77

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $1, and under CI=true this test may not skip"
    exit 1
  fi
  echo "skipped: $1"
  exit $skipStatus
}

if ! command -v tmux >/dev/null 2>&1; then
  skip "tmux is missing, so no pseudo-terminal for a wine console"
fi

work=$(mktemp -d)
socket="silnia-console-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
windowsResult="Z:$(printf '%s' "$work/finding.txt" | tr / '\\')"

# Wine's settings go along on the command line, so that the probe runs in
# the wine prefix of the other tests whatever environment tmux keeps.
TERM=xterm tmux -L "$socket" new-session -d -x 100 -y 30 \
  "WINEDEBUG=-all ${WINEPREFIX:+WINEPREFIX='$WINEPREFIX'} sh '$startWine' '$probe' '$windowsResult'; echo \$? > '$work/status'; sleep 1"

# Half-second steps for 45 s: less than ctest's 60 s, so that a slow wine
# start ends here, with the trap that removes the tmux server.
waited=0
while [ ! -s "$work/status" ] && [ $waited -lt 90 ]; do
  sleep 0.5
  waited=$((waited + 1))
done
status=$(cat "$work/status" 2>/dev/null || echo none)

case "$status" in
  0) ;;
  "$skipStatus") skip "wine gave the probe no console" ;;
  *) echo "FAILED: the probe ended with status $status"; exit 1 ;;
esac

found=$(tr -d '\r\n' < "$work/finding.txt")
if [ "$found" != "$wanted" ]; then
  echo "FAILED: the probe found '$found', expected '$wanted'"
  exit 1
fi
echo "the probe found: $found"
