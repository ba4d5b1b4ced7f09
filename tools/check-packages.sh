#!/bin/sh
# Checks what the packages hold, not just that cpack ran: the Debian
# package's files, fields, dependencies, man page and lintian's verdict,
# and the Windows ZIP's files, their text form and the version resource of
# its silnia.exe.
# Run after `cmake --workflow --preset package` and `cpack --preset windows`.
set -eu
cd "$(dirname "$0")/.."

fail() { echo "FAILED: $*"; exit 1; }
# The version that each build wrote into its changelog.
versionOf() {  # build folder
  [ -f "$1/packaging/changelog" ] || { echo "FAILED: no $1/packaging/changelog" >&2; exit 1; }
  dpkg-parsechangelog -l "$1/packaging/changelog" -SVersion
}

version=$(versionOf build/package)
deb=build/package/silnia_${version}_$(dpkg --print-architecture).deb
zip=build/windows/silnia-$(versionOf build/windows)-win64.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sameText() {  # name expected actual
  [ "$2" = "$3" ] || { printf 'expected %s:\n%s\nactual:\n%s\n' "$1" "$2" "$3"; fail "$1"; }
}

echo "== $deb"
[ -f "$deb" ] || fail "no $deb"
sameText "Debian package files" "\
-rwxr-xr-x root/root ./usr/bin/silnia
-rw-r--r-- root/root ./usr/share/doc/silnia/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/silnia/copyright
-rw-r--r-- root/root ./usr/share/man/man1/silnia.1.gz
-rw-r--r-- root/root ./usr/share/man/pl/man1/silnia.1.gz" \
  "$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $1, $2, $6 }' | LC_ALL=C sort -k 3)"
sameText "Debian package folders" "\
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/silnia/
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
drwxr-xr-x root/root ./usr/share/man/pl/
drwxr-xr-x root/root ./usr/share/man/pl/man1/" \
  "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k 3)"
# Depends from dpkg-shlibdeps: the program is linked dynamically.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  case ", $depends" in
    *", $library (>= "*) ;;
    *) fail "Depends '$depends' lacks $library" ;;
  esac
done
for field in "Package: silnia" "Version: $version" "Architecture: amd64" "Section: utils" \
  "Maintainer: the silnia authors <silnia@example.org>"; do
  dpkg-deb -f "$deb" | grep -q -x -F "$field" || fail "control field '$field'"
done
dpkg-deb -f "$deb" Description | sed -n '2p' | grep -q . || fail "no long description"
# No configuration files and no scripts: apt-get remove leaves nothing
# for a purge, as README says.
mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
sameText "Debian control files" "control
md5sums" "$(cd "$work/control" && ls | LC_ALL=C sort)"

dpkg-deb -x "$deb" "$work/deb"
for page in man1/silnia.1.gz pl/man1/silnia.1.gz; do
  manWarnings=$(MANWIDTH=80 man --warnings -l "$work/deb/usr/share/man/$page" 2>&1 >/dev/null)
  sameText "warnings of the man page $page" "" "$manWarnings"
  MANWIDTH=80 man -l "$work/deb/usr/share/man/$page" 2>/dev/null | grep -q -x -F '       iconv(1), stty(1)' ||
    fail "the man page $page does not refer to iconv(1) and stty(1)"
done
# man finds the translation by its language.
manLanguage() { MANPATH="$work/deb/usr/share/man" MANWIDTH=80 man "$@" silnia 2>/dev/null | sed -n 3p; }
sameText "the heading under man -L pl" "NAZWA" "$(manLanguage -L pl)"
sameText "the heading under man -L en" "NAME" "$(manLanguage -L en)"
readelf -d "$work/deb/usr/bin/silnia" | grep -q 'NEEDED.*libc\.so' || fail "the packaged silnia is not linked dynamically"
printf '5\n' | "$work/deb/usr/bin/silnia" >"$work/packaged.out"
printf '5\n' | build/default/bin/silnia >"$work/built.out"
cmp -s "$work/packaged.out" "$work/built.out" || fail "the packaged silnia writes other bytes"

lintian --pedantic --display-info "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian"
if grep -q -E '^(E|W):' "$work/lintian"; then
  fail "lintian reports errors or warnings"
fi

echo "== $zip"
[ -f "$zip" ] || fail "no $zip"
sameText "ZIP files" "CZYTAJ.txt
LICENSE.txt
silnia.exe" "$(cmake -E tar tf "$zip" | LC_ALL=C sort)"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
for text in CZYTAJ.txt LICENSE.txt; do
  [ "$(head -c 3 "$work/zip/$text" | od -A n -t x1 | tr -d ' ')" = efbbbf ] ||
    fail "$text has no UTF-8 byte order mark"
  lineFeeds=$(tr -c -d '\n' <"$work/zip/$text" | wc -c)
  crlfs=$(grep -c "$(printf '\r')\$" "$work/zip/$text" || true)
  [ "$lineFeeds" -gt 0 ] && [ "$lineFeeds" = "$crlfs" ] || fail "$text has line ends other than CRLF"
done
grep -q 'chcp 852' "$work/zip/CZYTAJ.txt" || fail "CZYTAJ.txt does not say how to switch to code page 852"

# The version test reads the silnia.exe beside it: here, the packaged one.
cp build/windows/bin/silnia_windows_version_tests.exe "$work/zip/"
WINEDEBUG=-all timeout 120 sh cmake/wine.sh "$work/zip/silnia_windows_version_tests.exe" </dev/null |
  grep -E '^\[  (PASSED|FAILED) ' | tee "$work/version"
grep -q PASSED "$work/version" && ! grep -q FAILED "$work/version" ||
  fail "the packaged silnia.exe has another version resource"
echo "packages: all checks passed"
