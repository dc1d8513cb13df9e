#!/usr/bin/env bash
# Makes a Wine prefix ready for Halvorn at $1 (created once, then reused):
# unmanaged windows, so closing a dialog does not stall without a window
# manager, and the dialog glyph font. The prefix must run 32-bit programs
# (the release is one): a prefix made before Wine's 32-bit half was
# installed has no syswow64 and cannot load them, so it is made anew.
set -euo pipefail
prefix=$(realpath -m "$1")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.halvorn-ready" ] || [ ! -d "$prefix/drive_c/windows/syswow64" ]; then
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  if [ ! -d "$prefix/drive_c/windows/syswow64" ]; then
    echo "$0: the new prefix $prefix cannot run 32-bit programs: install wine32:i386 (tools/deps.sh does)" >&2
    exit 1
  fi
  if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
  fi
  touch "$prefix/.halvorn-ready"
fi
echo "$prefix"
