#!/bin/sh
# Fails when the code drifts from .clang-format or .clang-tidy.
# The native files are checked with the compile commands of the default
# build; the Windows files with clang aimed at mingw-w64 and its headers
# (all but gcc's own intrinsics, which clang brings itself).
set -eu
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# clang-tidy with its real diagnostics and its exit status, without the
# "N warnings generated." lines it prints for every file: sh has no
# pipefail, so the output goes through a file rather than a pipe.
tidy() {
  status=0
  clang-tidy --quiet "$@" >"$work/tidy.log" 2>&1 || status=$?
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$work/tidy.log" || true
  return "$status"
}

sources=$(git ls-files '*.cpp' '*.h' '*.c')
echo "clang-format: $(echo "$sources" | wc -l) files"
clang-format --dry-run -Werror $sources

[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
windowsSources=$(git ls-files 'src/*-win32.cpp' 'tests/*-win32.cpp' 'tests/console_mode_probe.cpp' \
  'tests/console_output_as_input_probe.cpp' 'tests/windows_version_test.cpp' \
  'tests/windows_pipe_test.cpp' 'tests/windows_idle_wait_test.cpp')
nativeSources=$(git ls-files 'src/*.cpp' 'tests/*.cpp' | grep -v -x -F "$windowsSources")
echo "clang-tidy: $(echo "$nativeSources" | wc -l) native files"
tidy -p build/default $nativeSources

echo "clang-tidy: the fuzz target"
tidy fuzz/dialogue_fuzzer.cpp -- -std=c++17 -Isrc -Itests/support

mingwIncludes=$(x86_64-w64-mingw32-g++-posix -E -x c++ - -v </dev/null 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ ' |
  grep -v -E '/include(-fixed)?$' | sed 's/^ /-isystem/')
echo "clang-tidy: $(echo "$windowsSources" | wc -l) Windows files"
# The version test gets its version from CMake; any version will do here.
tidy $windowsSources -- --target=x86_64-w64-mingw32 -std=c++17 -nostdinc++ \
  $mingwIncludes -Isrc -Itests/support -DSILNIA_VERSION='"0.0.0"' \
  -DSILNIA_VERSION_MAJOR=0 -DSILNIA_VERSION_MINOR=0 -DSILNIA_VERSION_PATCH=0
