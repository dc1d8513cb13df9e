#!/usr/bin/env bash
# Builds Halvorn and starts its 32-bit exe, the release, under Wine. Without
# a display it runs on a virtual one, saves a screenshot once the window is
# ready, and says where.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"

export WINEPREFIX
WINEPREFIX=$(bash "$root/tools/wine-prefix.sh" "$root/build/wineprefix-run")
export LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exe="$root/build/win32-release/win32/halvorn.exe"

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$exe"
fi

display=""
for n in $(seq 70 99); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number for Xvfb" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

wine "$exe" &
program=$!
# The window shows at once; its loading cover lifts after four seconds.
for _ in $(seq 300); do xdotool search --name '^HalvornV1 $' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 5
mkdir -p "$root/build/screenshots"
shot="$root/build/screenshots/run.png"
import -window root "$shot"
echo "No display here: Halvorn ran on the virtual display $display."
echo "Screenshot of its main window: $shot"
kill "$program" 2>/dev/null || true
