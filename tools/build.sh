#!/usr/bin/env bash
# Builds Halvorn for Windows twice with MinGW-w64: 32-bit in build/win32 (the
# release: it runs on every Windows from 7 SP1 on) and 64-bit in build/win64.
# Then the native core with its unit tests in build/host, which also holds
# the Wine tests of both Windows builds. Installs what is missing first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)

build_windows() {  # FOLDER TOOLCHAIN
  cmake -S "$root" -B "$root/build/$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
  cmake --build "$root/build/$1" -j"$jobs"
}
build_windows win32 mingw-w64-i686
build_windows win64 mingw-w64-x86_64

cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug \
  -DHALVORN_WIN32_BUILD="$root/build/win32" -DHALVORN_WIN64_BUILD="$root/build/win64" >/dev/null
cmake --build "$root/build/host" -j"$jobs"
for bits in 32 64; do
  exe="$root/build/win$bits/win32/halvorn.exe"
  echo "Built $exe ($bits-bit, $(stat -c %s "$exe") bytes)"
done
