#!/bin/sh
# silnia.exe under wine with its standard input a Unix pipe, as in
# printf '5\n\n' | wine silnia.exe: wine hands it over as a pipe that gives
# 0 bytes at its end and no pipe information, so those 0 bytes are the end
# of the input. The run must end at once with the bytes and status that a
# file of the same input gets. Usage: unix_pipe_under_wine.sh SILNIA_EXE
set -u
program=$1
startWine=$(cd "$(dirname "$0")/../cmake" && pwd)/wine.sh
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '5\n\n' >"$work/input"

# Well below ctest's time limit: a run that waits for ever ends here.
timeout 20 sh "$startWine" "$program" <"$work/input" >"$work/file-output" 2>"$work/file-errors"
fileStatus=$?
printf '5\n\n' | timeout 20 sh "$startWine" "$program" >"$work/pipe-output" 2>"$work/pipe-errors"
pipeStatus=$?

failed=0
fail() {
  echo "FAILED: $1"
  failed=1
}
[ "$fileStatus" -eq 0 ] || fail "the run on a file ended with status $fileStatus"
[ "$pipeStatus" -eq 0 ] || fail "the run on a Unix pipe ended with status $pipeStatus (124: it waited)"
# The result line as text mode writes it: 5!=, 120 in bright green, CR LF.
printf '5!=\033[1;32;40m120\033[0m\r\n' >"$work/result-line"
grep -q -F -f "$work/result-line" "$work/file-output" || fail "the run on a file shows no 5!=120"
cmp -s "$work/file-output" "$work/pipe-output" ||
  fail "the run on a Unix pipe wrote other bytes than the run on a file"
[ ! -s "$work/file-errors" ] && [ ! -s "$work/pipe-errors" ] || fail "a run wrote to standard error"
[ "$failed" -eq 0 ] && echo "passed: 5!=120, status 0, the bytes of a file"
exit $failed
