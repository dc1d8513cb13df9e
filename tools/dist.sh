#!/usr/bin/env bash
# Builds the release into dist/: halvorn.exe (32-bit, runs on every Windows
# from 7 SP1), halvorn-x64.exe, and SHA256SUMS for players to check their
# download against. The build is reproducible: the same commit gives the same
# bytes in any folder at any time, with the same Debian toolchain.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh"

build_release() {  # ARCH: builds it, its output in build/dist-ARCH.log
  local dir="$root/build/dist-$1"
  mkdir -p "$root/build"
  { cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/release-$1.cmake" \
      -DCMAKE_BUILD_TYPE=MinSizeRel -DHALVORN_BUILD_TESTS=OFF >/dev/null &&
    cmake --build "$dir" -j2; } >"$root/build/dist-$1.log" 2>&1 || { cat "$root/build/dist-$1.log"; return 1; }
}
# Side by side: while one configures or links, the other compiles.
build_release i686 & i686=$!
build_release x86_64 & x86_64=$!
wait "$i686" || { echo "the 32-bit release did not build" >&2; exit 1; }
wait "$x86_64" || { echo "the 64-bit release did not build" >&2; exit 1; }

dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$root/build/dist-i686/win32/halvorn.exe" "$dist/halvorn.exe"
cp "$root/build/dist-x86_64/win32/halvorn.exe" "$dist/halvorn-x64.exe"
(cd "$dist" && sha256sum halvorn.exe halvorn-x64.exe >SHA256SUMS)

echo "Toolchain: $(clang++ --version | head -n1); $(ld.lld --version | head -n1);" \
  "libstdc++ of $(i686-w64-mingw32-g++ --version | head -n1)"
echo "Release in $dist:"
cat "$dist/SHA256SUMS"
