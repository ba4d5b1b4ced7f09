#!/bin/sh
# README's removal recipe, run on installs into fresh prefixes: it takes
# every file and every folder that the install made, and no folder that
# was there before, empty or not. The install goes by the component, so
# that the manifest of a user's own install in the build folder stays.
# $1: the build folder.
set -eu
build=$1
manifest=$build/install_manifest_Unspecified.txt
folders=$build/install_folders_Unspecified.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A prefix with the given folders already there, installed into `installs`
# times, then removed as README says; the tree must be as before.
check() {  # name installs folder...
  name=$1 installs=$2
  shift 2
  prefix=$work/$name/usr/local
  mkdir -p "$work/$name"
  for folder in "$@"; do mkdir -p "$prefix/$folder"; done
  before=$(cd "$work/$name" && find . | LC_ALL=C sort)
  rm -f "$manifest" "$folders"
  count=0
  while [ "$count" -lt "$installs" ]; do
    cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
    count=$((count + 1))
  done
  xargs rm < "$manifest"
  xargs -r rmdir < "$folders"
  after=$(cd "$work/$name" && find . | LC_ALL=C sort)
  if [ "$before" != "$after" ]; then
    printf '%s: before the install:\n%s\nafter its removal:\n%s\n' "$name" "$before" "$after"
    exit 1
  fi
}

# As on a fresh Debian 12: /usr/local/bin and the empty share/man.
check FreshDebian 1 bin share/man
check InstalledTwice 2 bin share/man
check NoPrefixYet 1
check EveryFolderThereAndEmpty 1 bin share/man/man1 share/man/pl/man1 share/doc/silnia
rm -f "$manifest" "$folders"
echo "the removal left every prefix as it was"
