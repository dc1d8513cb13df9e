#!/usr/bin/env bash
# Builds the release twice, from two copies of the same sources in folders of
# different lengths, one after the other, and requires byte-identical exes.
# The sources are the checkout's commit, or, when the checkout has
# uncommitted changes to tracked files, a snapshot of them (new untracked
# files are left out: add them to git first).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

snapshot=$(git stash create)
if [ -n "$snapshot" ]; then
  echo "Building commit $(git rev-parse --short HEAD) with its uncommitted changes (snapshot $(git rev-parse --short "$snapshot"))"
else
  snapshot=$(git rev-parse HEAD)
  echo "Building commit $snapshot"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
first="$scratch/a"
second="$scratch/second-copy/of-the/sources"
for dir in "$first" "$second"; do
  mkdir -p "$dir"
  git archive "$snapshot" | tar -x -C "$dir"
  echo "== building in $dir"
  bash "$dir/tools/dist.sh" >"$dir.log" 2>&1 || { cat "$dir.log"; echo "dist.sh failed in $dir"; exit 1; }
done

status=0
for exe in halvorn.exe halvorn-x64.exe; do
  sha256sum "$first/dist/$exe" "$second/dist/$exe"
  if ! cmp -s "$first/dist/$exe" "$second/dist/$exe"; then
    status=1
    echo "$exe differs between the two builds:"
    if bash tools/deps.sh diffoscope >/dev/null 2>&1 && command -v diffoscope >/dev/null; then
      diffoscope --text - "$first/dist/$exe" "$second/dist/$exe" | head -n 200 || true
    else
      echo "(offset, octal byte in each)"; cmp -l "$first/dist/$exe" "$second/dist/$exe" | head -n 40 || true
    fi
  fi
done
cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" || status=1
cat "$first/dist/SHA256SUMS"
[ $status -eq 0 ] && echo "Reproducible: both builds are byte-identical."
exit $status
