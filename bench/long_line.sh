#!/bin/sh
# A very long line on standard input, from a file in the page cache: 400 MB
# of one kind of byte (digits, zeros, blanks, tabs, the five white-space
# bytes other than line feed mixed, zeros after a sign, junk after the
# number), then the byte that ends the number and a line feed. For each:
# the median wall time of 5 runs beside that of wc -l on the same file and
# their ratio, peak memory beside a run with the line 5, and whether the
# answer is right, also under prlimit --as=100000000. Prints a Markdown
# table.
set -eu
cd "$(dirname "$0")/.."

for tool in /usr/bin/time prlimit wc; do
  command -v "$tool" >/dev/null || { echo "bench needs $tool" >&2; exit 1; }
done
if [ ! -x build/program/bin/silnia ]; then
  cmake --workflow --preset program >/dev/null
fi
silnia=build/program/bin/silnia

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '5\n' >"$work/five"
lineBytes=400000000

# $lineBytes bytes of the one byte $1.
run() {
  head -c "$lineBytes" /dev/zero | tr '\0' "$1"
}
# $lineBytes bytes of blank, tab, vertical tab, form feed and carriage
# return in a fixed mix: one pseudo-random megabyte, repeated.
mixedWhiteSpace() {
  awk 'BEGIN {
    split(" ,\t,\v,\f,\r", bytes, ",")
    seed = 1
    for (i = 0; i < 1000000; ++i) {
      seed = (seed * 69069 + 1) % 4294967296
      printf "%s", bytes[int(seed / 65536) % 5 + 1]
    }
  }' >"$work/megabyte"
  for megabyte in $(seq "$((lineBytes / 1000000))"); do cat "$work/megabyte"; done
  rm "$work/megabyte"
}

# Milliseconds of one run of "$@" with standard input from $input.
millisecondsOf() {
  start=$(date +%s%N)
  "$@" <"$input" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
# The medians of 5 runs of silnia and of wc -l, taken in turns so that a
# change in the machine's load falls on both.
timeBoth() {
  for run in 1 2 3 4 5; do
    echo "$(millisecondsOf "$silnia") $(millisecondsOf wc -l)"
  done >"$work/times"
  ours=$(cut -d ' ' -f 1 "$work/times" | sort -n | sed -n 3p)
  theirs=$(cut -d ' ' -f 2 "$work/times" | sort -n | sed -n 3p)
}
peakKilobytes() {
  /usr/bin/time -f %M "$silnia" <"$1" 2>&1 >/dev/null | tail -n 1
}
answers() {
  "$@" 2>/dev/null | grep -a -c -F "$answer" || true
}

rangeError=$(printf 'zakresie \033[1;36;40m0\033[0m-\033[1;36;40m33')
result() {
  printf '%s!=\033[1;32;40m%s\033[0m' "$1" "$2"
}
fivePeak=$(peakKilobytes "$work/five")
echo "| line | silnia (ms) | wc -l (ms) | time / wc -l | peak memory (KiB) | with the line 5 (KiB) | right answer | right under prlimit --as=100000000 |"
echo "|---|---:|---:|---:|---:|---:|---|---|"
# The line: $3, then what "$5" ... prints, then $4 and a line feed.
row() {
  name=$1 answer=$2 before=$3 after=$4 input=$work/line
  shift 4
  { printf '%s' "$before"; "$@"; printf '%s\n' "$after"; } >"$input"
  cat "$input" >/dev/null  # into the page cache
  timeBoth
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / (b > 0 ? b : 1) }')
  right=$([ "$(answers "$silnia" <"$input")" = 1 ] && echo yes || echo NO)
  limited=$([ "$(answers prlimit --as=100000000 "$silnia" <"$input")" = 1 ] && echo yes || echo NO)
  echo "| $name | $ours | $theirs | $ratio | $(peakKilobytes "$input") | $fivePeak | $right | $limited |"
  rm "$input"
}
row "400 MB of 1" "$rangeError" "" "" run 1
row "400 MB of 0, then 7" "$(result 7 5040)" "" 7 run 0
row "400 MB of blanks, then 5" "$(result 5 120)" "" 5 run ' '
row "400 MB of tabs, then 5" "$(result 5 120)" "" 5 run '\t'
row "400 MB of mixed white space, then 5" "$(result 5 120)" "" 5 mixedWhiteSpace
row "+, 400 MB of 0, then 3" "$(result 3 6)" + 3 run 0
row "5, then 400 MB of x" "$(result 5 120)" 5 "" run x
