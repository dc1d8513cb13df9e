#!/usr/bin/env bash
# Builds everything and runs every test: the core's unit tests natively, the
# Windows layer's tests and the end-to-end tests under Wine in Xvfb. The
# start-up benchmark runs first, so its figures are printed; the run ends
# with ctest's summary of all the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
ctest --test-dir "$root/build/host" -L bench --verbose | grep -E '^[0-9]+: |tests passed|tests failed' ||
  echo "The start-up figures could not be taken; the tests run all the same."
ctest --test-dir "$root/build/host" -LE bench --output-on-failure "$@"
