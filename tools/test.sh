#!/usr/bin/env bash
# Builds everything and runs every test: the core's unit tests natively, the
# Windows layer's tests and the end-to-end tests under Wine in Xvfb. The
# start-up benchmark runs first, with nothing beside it, so its figures are
# printed and comparable from run to run; then ctest runs all the tests,
# several at a time (each Wine test in a prefix and on a display of its
# own; those that hold the program to timings run alone). The run ends with
# ctest's summary of all the tests and how long each part took.
#   HALVORN_TEST_JOBS  tests ctest runs at once (default 4)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host="$root/build/host"

started=$SECONDS
parts=()
part_started=$SECONDS
part_done() {  # NAME: the part that just ended
  parts+=("$(printf '%-8s %4d s' "$1" $((SECONDS - part_started)))")
  part_started=$SECONDS
}
report() {
  echo "== time taken:"
  for part in "${parts[@]}"; do echo "   $part"; done
  printf '   %-8s %4d s\n' total $((SECONDS - started))
}
trap report EXIT

bash "$root/tools/deps.sh"
# The tests' Wine prefix, from which each test's own is copied, is made
# beside the build: Wine's set-up is mostly waiting.
template="$host/wineprefix-template"
mkdir -p "$host"
HALVORN_WINEPREFIX_TEMPLATE="" flock "$template.lock" bash "$root/tools/wine-prefix.sh" "$template" \
  >"$host/wineprefix-template.log" 2>&1 &
prefix_job=$!
bash "$root/tools/build.sh"
wait "$prefix_job" || { cat "$host/wineprefix-template.log"; echo "could not make the Wine prefix $template"; exit 1; }
part_done build

ctest --test-dir "$host" -L bench --verbose | grep -E '^[0-9]+: |tests passed|tests failed' ||
  echo "The start-up figures could not be taken; the tests run all the same."
part_done benches

status=0
ctest --test-dir "$host" -LE bench -j"${HALVORN_TEST_JOBS:-4}" --output-on-failure "$@" || status=$?
part_done tests
exit $status
