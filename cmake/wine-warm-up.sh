#!/bin/sh
# Prepares wine before many Windows tests start at once: a cold start
# creates the wine prefix, which takes a while and must not happen in
# several processes in parallel.
export WINEDEBUG=-all
timeout 300 wineboot --init </dev/null >/dev/null 2>&1
# Wait until the setup's own processes are done, then keep one server up.
timeout 300 wineserver -w
wineserver -p
timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1
