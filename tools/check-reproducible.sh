#!/bin/sh
# Builds the release files of the committed HEAD twice, under conditions
# that must not matter (folder name, time, umask, time zone, locale), once
# with SOURCE_DATE_EPOCH unset and once with it set as a distribution's
# builder sets it, and compares them byte for byte. Where they differ,
# diffoscope shows how. Needs pl_PL.UTF-8 among the locales (locale-gen).
set -eu
cd "$(dirname "$0")/.."

fail() { echo "FAILED: $*"; exit 1; }

# An unknown locale silently falls back to C, which would prove nothing.
locale -a | grep -q -i -x 'pl_PL\.utf-\{0,1\}8' || fail "the locale pl_PL.UTF-8 is missing"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
releaseFiles="build/package/bin/silnia build/package/silnia_*.deb build/windows/bin/silnia.exe
build/windows/silnia-*-win64.zip"

# build FOLDER UMASK TIME_ZONE LOCALE: the release files of HEAD in FOLDER.
build() {
  git clone -q "$PWD" "$1"
  (
    cd "$1"
    umask "$2"
    export TZ="$3" LC_ALL="$4"
    {
      cmake --workflow --preset package &&
        cmake --preset windows -DBUILD_TESTING=OFF &&
        cmake --build --preset windows &&
        cpack --preset windows
    } >"$1.log" 2>&1 || { cat "$1.log"; exit 1; }
  )
}

compare() {
  first=$1
  second=$2
  differ=0
  for pattern in $releaseFiles; do
    for file in "$first"/$pattern; do
      other="$second/${file#"$first"/}"
      if cmp -s "$file" "$other"; then
        echo "same bytes: ${file#"$first"/}"
      else
        echo "DIFFERENT: ${file#"$first"/}"
        differ=1
        if command -v diffoscope >/dev/null; then
          diffoscope "$file" "$other" || true
        fi
      fi
    done
  done
  return "$differ"
}

status=0
for epoch in unset 1700000000; do
  echo "== SOURCE_DATE_EPOCH $epoch"
  if [ "$epoch" = unset ]; then
    unset SOURCE_DATE_EPOCH
  else
    export SOURCE_DATE_EPOCH="$epoch"
  fi
  build "$work/$epoch/silnia" 022 UTC C.UTF-8
  sleep 2
  build "$work/$epoch/another-folder" 002 America/New_York pl_PL.UTF-8
  compare "$work/$epoch/silnia" "$work/$epoch/another-folder" || status=1
done
[ "$status" -eq 0 ] || fail "release files differ between two builds of one commit"
echo "reproducible: all release files are the same bytes"
