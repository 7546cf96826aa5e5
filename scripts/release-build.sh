#!/usr/bin/env bash
# Builds Crateforge as a packager of it does (CMAKE_BUILD_TYPE=Release), with its tests and
# benchmarks, in a build directory of its own, and fails on any compiler warning: GCC's
# optimiser at -O3 sees, and warns about, more than the default RelWithDebInfo build, and no
# build type the README or a packager uses may warn. Uses ccache when it is installed.
#
#   scripts/release-build.sh
#
# The build directory is build-release/ (CF_RELEASE_BUILD_DIR changes it).
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=${CF_RELEASE_BUILD_DIR:-$top/build-release}

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
generator=$(cmake_generator "$build")
cmake -S "$top" -B "$build" ${generator:+"$generator"} -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
