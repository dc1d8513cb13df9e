#!/usr/bin/env python3
"""What the release takes from the g++-built C++ library.

The release is compiled by Clang, which on 32-bit Windows passes a member
function's hidden result pointer otherwise than g++. Calling a libstdc++
member that returns a class by value from Clang's code corrupts the stack,
so the release may link only library objects that hold no such call: the
tree's free functions (std::map's balancing) and std::nothrow. The program
instantiates the string members itself (win32/string_instances.cpp).

    check_runtime_boundary.py RELEASE_BUILD/win32/halvorn.map

A build by g++ writes no map and has no such boundary: the check is skipped
(exit 77).
"""
import glob
import os
import re
import subprocess
import sys

ALLOWED = {"tree.o", "new_handler.o"}


def compiler_of(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith("CMAKE_CXX_COMPILER_ID:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


def main():
    map_path = sys.argv[1]
    build = os.path.dirname(os.path.dirname(os.path.abspath(map_path)))
    if not os.path.exists(map_path):
        if compiler_of(build) == "Clang":
            print(f"{map_path} is missing: the Clang build writes it when it links the exe")
            return 1
        print("not a Clang build: no boundary to check")
        return 77
    with open(map_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    cache = open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8").read()
    target = re.search(r"^CMAKE_CXX_COMPILER_TARGET:\w+=(\S+)", cache, re.M)
    prefix = target.group(1) if target else "i686-w64-mingw32"
    libraries = sorted(glob.glob(f"/usr/lib/gcc/{prefix}/*-win32/libstdc++.a"))
    if not libraries:
        print(f"no libstdc++.a for {prefix}")
        return 1
    members = set(subprocess.run([f"{prefix}-ar", "t", libraries[-1]], capture_output=True, text=True,
                                 check=True).stdout.split())
    # LLD's map names each input as "member.o:(section)", without its archive.
    linked = set(re.findall(r"\s([\w.+-]+\.o):\(", text))
    taken = sorted(linked & members)
    print("libstdc++ objects in the release:", ", ".join(taken) or "none")
    beyond = [m for m in taken if m not in ALLOWED]
    if beyond:
        print("Not on the list of objects Clang's code may call into:", ", ".join(beyond))
        print("Find what pulls them in (the map names the symbols) and instantiate or avoid it in the program.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
