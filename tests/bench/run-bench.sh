#!/usr/bin/env bash
# Prints Halvorn's size, its start-up to first paint and its memory under
# Wine, beside a bare window built the same way. Figures only: it fails only
# when something cannot run at all.
set -euo pipefail
win_build=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX
WINEPREFIX=$(bash "$root/tools/wine-prefix.sh" "${HALVORN_WINEPREFIX:-$root/build/wineprefix}")
export LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

display=""
for n in $(seq 60 89); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
scratch=$(mktemp -d)
cleanup() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

exe="$win_build/platform/win32/halvorn.exe"
cp "$exe" "$win_build/tests/bench/bare_window.exe" "$win_build/tests/bench/first_paint.exe" "$scratch/"
format=$(LC_ALL=C x86_64-w64-mingw32-objdump -f "$exe" | sed -n "s/.*file format //p")
echo "halvorn.exe ($format): $(stat -c %s "$exe") bytes; imports: $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {printf "%s ", $3}')"
echo "bare_window.exe: $(stat -c %s "$scratch/bare_window.exe") bytes"
cd "$scratch"
# A wineserver started by a wine call inherits its output and would keep a
# captured pipe open; one started here, apart, keeps it clean.
wineserver -p >/dev/null 2>&1 </dev/null
wine first_paint.exe bare_window.exe 1 >/dev/null  # warm Wine up first
echo "bare window: $(wine first_paint.exe bare_window.exe 9)"
echo "halvorn:     $(wine first_paint.exe halvorn.exe 9)"
