#!/usr/bin/env bash
# The release built again from a fresh copy of the same sources, in a folder
# of another length and under another build date, must come out byte for byte
# the same as the release the checkout's own Windows builds hold.
#   reproducible.sh WIN32_BUILD WIN64_BUILD
# The builds given are brought up to date first (a no-op right after
# tools/build.sh), so the comparison is with what the checkout's sources
# give. The fresh copy is the checkout's commit, or, when the checkout has
# uncommitted changes to tracked files, a snapshot of them (new untracked
# files are left out: add them to git first, or the two builds differ).
#
# Why one fresh build is enough: the two builds differ in source folder,
# build folder, options that only add the tests, and time (the fresh one
# runs minutes later). Its SOURCE_DATE_EPOCH is set to a day long past,
# which GCC's __DATE__ and __TIME__, CMake's string(TIMESTAMP) and the
# linker's PE time stamp all follow, so a date that reaches the exe by any of
# those ways differs from the checkout's build by years, not seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ne 2 ]; then
  echo "usage: $0 WIN32_BUILD WIN64_BUILD (the folders tools/build.sh makes)" >&2
  exit 2
fi
declare -A built=([halvorn.exe]="$1/win32/halvorn.exe" [halvorn-x64.exe]="$2/win32/halvorn.exe")
cd "$root"

for build in "$1" "$2"; do
  [ -f "$build/CMakeCache.txt" ] || { echo "$build is no build folder: run tools/build.sh first" >&2; exit 2; }
  cmake --build "$build" --target halvorn -j2 >/dev/null
done

snapshot=$(git stash create)
if [ -n "$snapshot" ]; then
  echo "Building commit $(git rev-parse --short HEAD) with its uncommitted changes (snapshot $(git rev-parse --short "$snapshot"))"
else
  snapshot=$(git rev-parse HEAD)
  echo "Building commit $snapshot"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fresh="$scratch/second-copy/of-the/sources"
mkdir -p "$fresh"
git archive "$snapshot" | tar -x -C "$fresh"
# 2001-09-09 01:46:40 UTC.
export SOURCE_DATE_EPOCH=1000000000
echo "== building in $fresh with SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
bash "$fresh/tools/dist.sh" >"$scratch/dist.log" 2>&1 || { cat "$scratch/dist.log"; echo "dist.sh failed in $fresh"; exit 1; }

status=0
for exe in halvorn.exe halvorn-x64.exe; do
  sha256sum "${built[$exe]}" "$fresh/dist/$exe"
  if ! cmp -s "${built[$exe]}" "$fresh/dist/$exe"; then
    status=1
    echo "$exe differs between the checkout's build and the fresh one:"
    if bash tools/deps.sh diffoscope >/dev/null 2>&1 && command -v diffoscope >/dev/null; then
      diffoscope --text - "${built[$exe]}" "$fresh/dist/$exe" | head -n 200 || true
    else
      echo "(offset, octal byte in each)"; cmp -l "${built[$exe]}" "$fresh/dist/$exe" | head -n 40 || true
    fi
  fi
done
cat "$fresh/dist/SHA256SUMS"
[ $status -eq 0 ] && echo "Reproducible: the fresh build is byte-identical to the checkout's."
exit $status
