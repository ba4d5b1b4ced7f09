#!/bin/sh
# A very long line on standard input, from a file in the page cache: a
# 200 MB line of 1 (the range error) and a line of 150 million 0 then 7
# (7!=5040). For each: the median wall time of 3 runs beside that of wc -l
# on the same file, peak memory beside a run with the line 5, and whether
# the answer is right, also under prlimit --as=100000000. Prints a Markdown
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
head -c 200000000 /dev/zero | tr '\0' '1' >"$work/ones"
echo >>"$work/ones"
{ head -c 150000000 /dev/zero | tr '\0' '0'; echo 7; } >"$work/zeros-then-7"
printf '5\n' >"$work/five"

# Milliseconds of one run of "$@" with standard input from $input.
millisecondsOf() {
  start=$(date +%s%N)
  "$@" <"$input" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
medianOf3() {
  for run in 1 2 3; do millisecondsOf "$@"; done | sort -n | sed -n 2p
}
peakKilobytes() {
  /usr/bin/time -f %M "$silnia" <"$1" 2>&1 >/dev/null | tail -n 1
}
answers() {
  "$@" 2>/dev/null | grep -a -c -F "$answer" || true
}

rangeError=$(printf 'zakresie \033[1;36;40m0\033[0m-\033[1;36;40m33')
fivePeak=$(peakKilobytes "$work/five")
echo "| line | silnia (ms) | wc -l (ms) | time / wc -l | peak memory (KiB) | with the line 5 (KiB) | right answer | right under prlimit --as=100000000 |"
echo "|---|---:|---:|---:|---:|---:|---|---|"
row() {
  name=$1 input=$2 answer=$3
  cat "$input" >/dev/null  # into the page cache
  ours=$(medianOf3 "$silnia")
  theirs=$(medianOf3 wc -l)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / (b > 0 ? b : 1) }')
  right=$([ "$(answers "$silnia" <"$input")" = 1 ] && echo yes || echo NO)
  limited=$([ "$(answers prlimit --as=100000000 "$silnia" <"$input")" = 1 ] && echo yes || echo NO)
  echo "| $name | $ours | $theirs | $ratio | $(peakKilobytes "$input") | $fivePeak | $right | $limited |"
}
row "200 MB of 1" "$work/ones" "$rangeError"
row "150 million 0, then 7" "$work/zeros-then-7" "$(printf '7!=\033[1;32;40m5040\033[0m')"
