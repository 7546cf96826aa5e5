#!/usr/bin/env bash
# Builds Crateforge with AddressSanitizer and UndefinedBehaviorSanitizer (CMake option
# CRATEFORGE_SANITIZE) in its own build directory and runs the test suite there. A leak, an
# out-of-bounds access or undefined behaviour ends the process it happens in with an error,
# so the test that triggered it fails. Suppressions (each with its reason) are in
# scripts/lsan.supp and scripts/ubsan.supp.
#
#   scripts/sanitize.sh [ctest arguments...]
#
# The build directory is build-asan/ (CF_ASAN_BUILD_DIR changes it). Example: only the unit
# tests, verbose:  scripts/sanitize.sh -L unit --output-on-failure -V
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=${CF_ASAN_BUILD_DIR:-$top/build-asan}

generator=$(cmake_generator "$build")
cmake -S "$top" -B "$build" ${generator:+"$generator"} -DCRATEFORGE_SANITIZE=ON -DCRATEFORGE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

# halt_on_error: the first finding ends the process with exitcode, so the test fails even
# when the program would have gone on. Children of the tests (the fake tools, the wizard
# binary) are instrumented too and read the same settings.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=86:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0:exitcode=87${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="suppressions=$top/scripts/ubsan.supp:print_stacktrace=1:halt_on_error=1:exitcode=88${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

cd "$build"
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
