#!/usr/bin/env bash
# Builds Halvorn for Windows: the release, compiled by Clang (see
# cmake/mingw-w64-clang.cmake), 32-bit in build/win32-release (the exe
# players get: it runs on every Windows from 7 SP1 on) and 64-bit in
# build/win64-release; the Windows layer's tests and the test programs,
# compiled by the cross g++, in build/win32 and build/win64. Then the native
# core with its unit tests in build/host, which also holds the Wine tests of
# both Windows builds. Installs what is missing first.
#
# The trees build side by side: none needs another's files to build
# (build/host only names the Windows folders, for its tests), and while one
# tree configures, links or waits on its last file, the others keep the
# cores busy. Each tree's output goes to build/TREE.log; what is not
# progress (warnings, errors) is printed once the tree is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)

build_windows() {  # FOLDER TOOLCHAIN [CMAKE OPTIONS...]
  local folder=$1 toolchain=$2
  shift 2
  cmake -S "$root" -B "$root/build/$folder" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel "$@" >/dev/null
  cmake --build "$root/build/$folder" -j"$jobs"
}
build_host() {
  cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug \
    -DHALVORN_WIN32_BUILD="$root/build/win32" -DHALVORN_WIN64_BUILD="$root/build/win64" \
    -DHALVORN_WIN32_RELEASE="$root/build/win32-release" -DHALVORN_WIN64_RELEASE="$root/build/win64-release" >/dev/null
  cmake --build "$root/build/host" -j"$jobs"
}

mkdir -p "$root/build"
declare -A builds
build_windows win32-release release-i686 -DHALVORN_BUILD_TESTS=OFF -DHALVORN_BUILD_BENCH=ON \
  >"$root/build/win32-release.log" 2>&1 & builds[win32-release]=$!
build_windows win64-release release-x86_64 -DHALVORN_BUILD_TESTS=OFF -DHALVORN_BUILD_BENCH=OFF \
  >"$root/build/win64-release.log" 2>&1 & builds[win64-release]=$!
build_windows win32 mingw-w64-i686 -DHALVORN_BUILD_PROGRAM=OFF >"$root/build/win32.log" 2>&1 & builds[win32]=$!
build_windows win64 mingw-w64-x86_64 -DHALVORN_BUILD_PROGRAM=OFF >"$root/build/win64.log" 2>&1 & builds[win64]=$!
build_host >"$root/build/host.log" 2>&1 & builds[host]=$!
echo "Building build/win32-release, build/win64-release, build/win32, build/win64 and build/host" \
  "side by side (output in build/TREE.log)"

failed=()
for tree in win32-release win64-release win32 win64 host; do
  if wait "${builds[$tree]}"; then
    grep -v -E '^\[ *[0-9]+%\] |^Consolidate compiler generated' "$root/build/$tree.log" || true
    echo "Built build/$tree"
  else
    cat "$root/build/$tree.log"
    failed+=("$tree")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "The build failed in: ${failed[*]} (its output is above)" >&2
  exit 1
fi
for bits in 32 64; do
  exe="$root/build/win$bits-release/win32/halvorn.exe"
  echo "Built $exe ($bits-bit, $(stat -c %s "$exe") bytes)"
done
