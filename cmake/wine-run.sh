#!/bin/sh
# Runs a Windows test program under wine: quiet, and never on the terminal's
# input. cmake/wine-warm-up.sh, run first, keeps one wine server up.
export WINEDEBUG=-all
exec sh "$(dirname "$0")/wine.sh" "$@" </dev/null
