#!/bin/sh
# One whole run with the input 33 through a pipe, for silnia (default
# release build), the floor program and python3: instructions counted by
# callgrind (they repeat exactly on a busy machine) and peak memory from
# GNU time. Prints a Markdown table.
set -eu
cd "$(dirname "$0")/.."

for tool in valgrind /usr/bin/time cc python3; do
  command -v "$tool" >/dev/null || { echo "bench needs $tool" >&2; exit 1; }
done
if [ ! -x build/default/bin/silnia ]; then
  cmake --preset default >/dev/null && cmake --build --preset default >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Linked as the default build links silnia: dynamically.
cc -O2 -o "$work/floor" bench/floor.c
# The interpreter itself, not a wrapper script in front of it.
python=$(python3 -c 'import sys; print(sys.executable)')

instructions() {
  printf '33\n' | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
peakKilobytes() {
  printf '33\n' | /usr/bin/time -v "$@" 2>&1 >/dev/null |
    sed -n 's/.*Maximum resident set size (kbytes): //p'
}
sameOutput() {
  printf '33\n' | build/default/bin/silnia >"$work/expected"
  printf '33\n' | "$@" >"$work/actual"
  cmp -s "$work/expected" "$work/actual" || { echo "$* writes other bytes" >&2; exit 1; }
}

# A count that valgrind or time did not give ends the benchmark.
counted() {
  [ -n "$2" ] || { echo "bench: no $1 for the program" >&2; exit 1; }
  echo "$2"
}

floor=$(counted instructions "$(instructions "$work/floor")")
echo "| program | instructions | peak memory (KiB) | instructions / floor |"
echo "|---|---:|---:|---:|"
row() {
  name=$1
  shift
  sameOutput "$@"
  count=$(counted instructions "$(instructions "$@")")
  peak=$(counted "peak memory" "$(peakKilobytes "$@")")
  ratio=$(awk -v a="$count" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
  echo "| $name | $count | $peak | $ratio |"
}
row "silnia (default build)" build/default/bin/silnia
row "floor (static C)" "$work/floor"
row "python3 math.factorial" "$python" bench/silnia.py
