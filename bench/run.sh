#!/bin/sh
# One whole run with the input 33 through a pipe, for silnia (the default
# build, linked dynamically, and a static build), the floor program linked
# the same way as each, and python3: instructions counted by callgrind
# (they repeat exactly on a busy machine) and peak memory from GNU time.
# Prints a Markdown table; each silnia is measured against the floor of its
# own link.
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
cc -O2 -o "$work/floor" bench/floor.c
cc -O2 -static -o "$work/floor-static" bench/floor.c
cmake -S . -B "$work/static" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DSILNIA_STATIC_LINK=ON >/dev/null
cmake --build "$work/static" --target silnia >/dev/null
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

echo "| program | instructions | peak memory (KiB) | instructions / floor |"
echo "|---|---:|---:|---:|"
# row NAME FLOOR PROGRAM...: FLOOR is the floor program it is measured against.
row() {
  name=$1
  floor=$(counted instructions "$(instructions "$2")")
  shift 2
  sameOutput "$@"
  count=$(counted instructions "$(instructions "$@")")
  peak=$(counted "peak memory" "$(peakKilobytes "$@")")
  ratio=$(awk -v a="$count" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
  echo "| $name | $count | $peak | $ratio |"
}
row "silnia (default build, dynamic)" "$work/floor" build/default/bin/silnia
row "floor (C, dynamic)" "$work/floor" "$work/floor"
row "silnia (static)" "$work/floor-static" "$work/static/bin/silnia"
row "floor (C, static)" "$work/floor-static" "$work/floor-static"
row "python3 math.factorial" "$work/floor" "$python" bench/silnia.py
