#!/bin/sh
# Runs a Windows test program under wine: quiet, never on the terminal's
# input, with a wine server that stays up between the many short runs.
export WINEDEBUG=-all
wineserver -p >/dev/null 2>&1 || true
exec wine "$@" </dev/null
