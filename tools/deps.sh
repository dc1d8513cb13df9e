#!/usr/bin/env bash
# Installs what building, running and testing need on Debian or Ubuntu, when
# missing. Safe to run again: it only calls apt-get when something is absent.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
want_pkg() { pkg_installed "$1" || need+=("$1"); }

# The release exe is 32-bit, so its tests need Wine's 32-bit half.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  added_i386=yes
fi

have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
have x86_64-w64-mingw32-g++ || need+=(g++-mingw-w64-x86-64)
have i686-w64-mingw32-g++ || need+=(g++-mingw-w64-i686)
# The Windows builds compile with Clang and link with LLD (see
# cmake/mingw-w64-clang.cmake); the cross g++ above gives its libstdc++.
have clang++ || need+=(clang)
have ld.lld || need+=(lld)
have llvm-ar || need+=(llvm)
want_pkg wine
want_pkg wine64
want_pkg wine32:i386
have Xvfb || need+=(xvfb)
have xdotool || need+=(xdotool)
have xauth || need+=(xauth)  # xvfb-run needs it
have import || need+=(imagemagick)
have python3 || need+=(python3)
have localedef || need+=(locales)
want_pkg locales
want_pkg libgtest-dev
want_pkg googletest
want_pkg fonts-wqy-microhei
want_pkg fonts-wine
want_pkg python3-vdf  # an independent KeyValues reader for the tests

if [ ${#need[@]} -gt 0 ] || [ -n "${added_i386:-}" ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# Wine takes its ANSI code page from the locale: zh_CN.UTF-8 gives GBK (936).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8 || true
fi

# Only on request (it is large): diffoscope, to show where two builds differ.
if [ "${1:-}" = diffoscope ] && ! command -v diffoscope >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends diffoscope >/dev/null
fi
