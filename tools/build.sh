#!/usr/bin/env bash
# Builds Halvorn for Windows (MinGW-w64) and the native core with its unit
# tests, installing what is missing first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$root/build/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$root/build/win" -j"$jobs"

cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug -DHALVORN_WIN_BUILD="$root/build/win" >/dev/null
cmake --build "$root/build/host" -j"$jobs"
echo "Built $root/build/win/platform/win32/halvorn.exe"
