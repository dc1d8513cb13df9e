#!/usr/bin/env bash
# Refreshes the pictures of the players' guide in docs/ from the end-to-end
# tests that take them: builds, runs those tests, copies the chosen
# screenshots. No picture in docs/ is made by hand.
#   tools/docs-screenshots.sh            build, run the tests, copy
#   tools/docs-screenshots.sh --copy     copy what the last test run left
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots="$root/build/screenshots"

if [ "${1:-}" != "--copy" ]; then
  bash "$root/tools/build.sh"
  ctest --test-dir "$root/build/host" -R '^e2e\.(guide|real_windows|health_check|found_folder)$' --output-on-failure
fi

# docs name <- screenshot the tests saved
pictures=(
  "found-folder.png:found-folder-offer.png"
  "step1-folder.png:guide-1-folder.png"
  "step2-interception.png:guide-2-interception.png"
  "step3-agreement.png:guide-3-agreement.png"
  "step3-repaired.png:guide-3-repaired.png"
  "message-repair-failed.png:guide-repair-failed.png"
  "message-from-archive.png:real-windows-run-from-archive.png"
  "health-check.png:health-window-found.png"
  "interception-guard.png:interception-took-out.png"
)
missing=0
for pair in "${pictures[@]}"; do
  [ -f "$shots/${pair#*:}" ] || { echo "missing $shots/${pair#*:}: run the tests first" >&2; missing=1; }
done
[ "$missing" = 0 ] || exit 1
mkdir -p "$root/docs"
for pair in "${pictures[@]}"; do
  cp "$shots/${pair#*:}" "$root/docs/${pair%%:*}"
  echo "docs/${pair%%:*} <- build/screenshots/${pair#*:}"
done
