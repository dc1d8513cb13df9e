#!/usr/bin/env bash
# Makes a Wine prefix ready for Halvorn at $1 (created once, then reused):
# unmanaged windows, so closing a dialog does not stall without a window
# manager, and the dialog glyph font. The prefix must run 32-bit programs
# (the release is one): a prefix made before Wine's 32-bit half was
# installed has no syswow64 and cannot load them, so it is made anew.
#
# With HALVORN_WINEPREFIX_TEMPLATE set, a prefix not yet ready is made as a
# copy of that one (which is made first, once, if need be): a second or so
# in place of Wine's own set-up, so that every test can have a prefix, and
# a wineserver, of its own. The system folders, over a gigabyte of DLLs that
# Wine never writes, are hard links; everything Wine or a test may change
# (the registry, the users' folders, win.ini) is a copy of its own.
set -euo pipefail
prefix=$(realpath -m "$1")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
template=${HALVORN_WINEPREFIX_TEMPLATE:+$(realpath -m "$HALVORN_WINEPREFIX_TEMPLATE")}
shared_dirs=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
if [ -n "$template" ] && [ "$template" != "$prefix" ] &&
   { [ ! -f "$prefix/.halvorn-ready" ] || [ ! -d "$prefix/drive_c/windows/syswow64" ]; }; then
  # Tests that start together wait for the one that makes the template.
  mkdir -p "$(dirname "$template")"
  HALVORN_WINEPREFIX_TEMPLATE="" flock "$template.lock" bash "$0" "$template" >/dev/null
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
  mkdir -p "$prefix"
  excludes=()
  for dir in "${shared_dirs[@]}"; do excludes+=(--exclude="./$dir"); done
  tar -C "$template" "${excludes[@]}" --exclude=./.halvorn-ready -cf - . | tar -C "$prefix" -xf -
  for dir in "${shared_dirs[@]}"; do cp -al "$template/$dir" "$prefix/$dir"; done
  touch "$prefix/.halvorn-ready"
fi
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
