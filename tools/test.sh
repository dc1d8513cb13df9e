#!/usr/bin/env bash
# Builds everything and runs every test: the core's unit tests natively, the
# Windows layer's tests and the end-to-end tests under Wine in Xvfb, and the
# start-up benchmark. Ends with ctest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
ctest --test-dir "$root/build/host" --output-on-failure "$@"
