#!/bin/sh
# Prepares wine before many Windows tests start at once: a cold start
# creates the wine prefix, which takes a while and must not happen in
# several processes in parallel. One wine server then serves all the short
# test runs and ends by itself 600 s after the last of them (`wineserver -k`
# ends it at once).
set -u
export WINEDEBUG=-all
prefix=${WINEPREFIX:-$HOME/.wine}
# The server starts in the prefix, so the folder must exist first.
mkdir -p "$prefix"
# -p600 attached: with a space, "-p 600" would keep the server for good.
# Status 2: a server already runs for this prefix, which serves as well.
wineserver -p600
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  echo "wine-warm-up: wineserver -p600 failed with status $status" >&2
  exit 1
fi
timeout 300 sh "$(dirname "$0")/wine.sh" wineboot --init </dev/null >/dev/null 2>&1 || {
  echo "wine-warm-up: wineboot --init failed" >&2
  exit 1
}
timeout 120 sh "$(dirname "$0")/wine.sh" cmd /c exit </dev/null >/dev/null 2>&1 || {
  echo "wine-warm-up: wine cannot run a program" >&2
  exit 1
}
