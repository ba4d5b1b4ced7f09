#!/bin/sh
# Prepares wine before many Windows tests start at once: a cold start
# creates the wine prefix, which takes a while and must not happen in
# several processes in parallel.
export WINEDEBUG=-all
# One server for all the short test runs that follow.
wineserver -p >/dev/null 2>&1 || true
timeout 300 wineboot --init </dev/null >/dev/null 2>&1
timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1
exit 0
