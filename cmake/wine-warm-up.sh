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
# The server's streams go to the null device: it outlives this script, and
# would hold a pipe that the caller reads open for as long as it runs.
# Status 2: a server already runs for this prefix.
startServer() {
  wineserver -p600 </dev/null >/dev/null 2>&1
}

# Whether the server that runs for the prefix ends as soon as it is idle:
# Debian's wrapper starts every server with -p0, and only a later -p of its
# own keeps it. The server works in a folder named by the prefix's device
# and inode. Where /proc cannot tell, it is taken to end.
serverEndsWhenIdle() {
  folder=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
  for pid in $(pgrep wineserver); do
    case $(readlink "/proc/$pid/cwd" 2>/dev/null) in
      */"$folder") ;;
      *) continue ;;
    esac
    persistence=$(tr '\0' '\n' <"/proc/$pid/cmdline" | grep -e '^-p' | tail -n 1)
    case $persistence in
      -p | -p[1-9][0-9][0-9]*) return 1 ;;
    esac
  done
  return 0
}

startServer
status=$?
if [ "$status" -eq 2 ] && serverEndsWhenIdle; then
  # A server that another wine program started ends between two tests, and
  # a test that starts just then fails: wait for it to end, and start one
  # that lasts. A server still busy after 120 s serves as it is.
  timeout 120 wineserver -w </dev/null >/dev/null 2>&1
  startServer
  status=$?
fi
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
