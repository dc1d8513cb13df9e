# The release's compilers: Clang and LLD for the target TOOLCHAIN_PREFIX,
# with MinGW-w64's headers and C runtime and the cross g++'s libstdc++
# (win32 threads). Clang's size optimisation and whole-program optimisation
# at link time make the release about a fifth smaller than the same sources
# built by the cross g++, whose LTO stops with an internal error on them.
#
# Only the release and its bench programs are built so. On 32-bit Windows
# Clang passes a member function's hidden result pointer where MSVC does and
# g++ does not, so Clang's code must not call a member of the g++-built
# libstdc++ that returns a class by value: the program instantiates the
# string members itself, and a test holds the libstdc++ objects linked into
# the release to a list that calls no such member. The tests (GoogleTest,
# the probe) use the library freely and are built by g++
# (mingw-w64-i686.cmake, mingw-w64-x86_64.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)

# The cross g++'s own folder, e.g. 12-win32: Clang cannot read a version
# from that name, so it is given the libstdc++ headers and libraries here.
file(GLOB gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${TOOLCHAIN_PREFIX}/*-win32)
list(SORT gcc_dirs COMPARE NATURAL)
list(POP_BACK gcc_dirs gcc_dir)
if(NOT gcc_dir)
  message(FATAL_ERROR "no /usr/lib/gcc/${TOOLCHAIN_PREFIX}/*-win32: install the MinGW-w64 g++ (tools/deps.sh)")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${gcc_dir}/include/c++ ${gcc_dir}/include/c++/${TOOLCHAIN_PREFIX} ${gcc_dir}/include/c++/backward)
# What the cross g++ defines for this target and its libstdc++ was built
# with: type_info compares names out of line, in the library.
set(CMAKE_CXX_FLAGS_INIT "-D__GXX_MERGED_TYPEINFO_NAMES=0 -D__GXX_TYPEINFO_EQUALITY_INLINE=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_dir}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_dir}")
# The release: the smallest code (-Oz, where CMake's own default is -Os),
# optimised as one program when linked, functions of the same code merged
# (one calls the other where its address is taken) and identical ones
# folded where no code takes their address. Not whole-program vtables: the
# exe implements COM interfaces that Windows calls and calls those Windows
# implements, which the optimiser would take for unused or for its own.
# Set before CMake's defaults, which then leave them as they are.
set(halvorn_release "-Oz -flto -DNDEBUG")
set(halvorn_release_link "-flto -Wl,-mllvm,-enable-merge-functions -Wl,--icf=safe")
set(CMAKE_C_FLAGS_MINSIZEREL "-Oz -flto -DNDEBUG" CACHE STRING "Flags of the release")
set(CMAKE_CXX_FLAGS_MINSIZEREL "${halvorn_release}" CACHE STRING "Flags of the release")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL "${halvorn_release_link}" CACHE STRING "Link flags of the release")
set(CMAKE_SHARED_LINKER_FLAGS_MINSIZEREL "${halvorn_release_link}" CACHE STRING "Link flags of the release")

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
