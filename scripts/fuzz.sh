#!/usr/bin/env bash
# Builds the libFuzzer harnesses in fuzz/ with clang (build-fuzz/) and runs each one for a
# bounded time, starting from its committed seed corpus and the inputs that once crashed.
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]      (default: 60 s each, every harness)
#
# New interesting inputs go to build-fuzz/corpus/<harness>/ (the committed seeds stay small);
# a crashing input is saved as build-fuzz/artifacts/<harness>-crash-*. Put such an input in
# fuzz/regressions/<harness>/ once fixed: the test suite replays that folder.
# CF_FUZZ_BUILD_DIR changes the build directory.
set -uo pipefail

. "$(dirname "$0")/lib.sh"
build=${CF_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(manifest stub runtimes)

cc=$(command -v clang-14 || command -v clang) && cxx=$(command -v clang++-14 || command -v clang++) || {
    echo "fuzz.sh: clang is not installed (apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
}
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
generator=$(cmake_generator "$build")
CC=$cc CXX=$cxx cmake -S "$top" -B "$build" ${generator:+"$generator"} -DCRATEFORGE_FUZZ=ON -DCRATEFORGE_BUILD_TESTS=OFF \
    -DCRATEFORGE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" || exit 2

# Fuzzing runs with the fast unwinder and without leak checks: the slow unwinder on every
# allocation made it ten times slower. Leaks are then looked for in one replay of the whole
# corpus, where the slow unwinder follows allocations through Qt (built without frame
# pointers), so that the Qt leak listed in lsan.supp can be told from leaks of Crateforge's own.
fuzz_asan="detect_leaks=0:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
leak_asan="detect_leaks=1:halt_on_error=1:fast_unwind_on_malloc=0:malloc_context_size=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
for h in "${harnesses[@]}"; do
    corpus=$build/corpus/$h
    mkdir -p "$corpus" "$build/artifacts"
    seeds=()
    for d in "$top/fuzz/corpus/$h" "$top/fuzz/regressions/$h"; do
        [ -d "$d" ] && seeds+=("$d")
    done
    # A dictionary of the input's keywords (fuzz/<harness>.dict), where there is one.
    dict=()
    [ -f "$top/fuzz/$h.dict" ] && dict=(-dict="$top/fuzz/$h.dict")
    echo "fuzz.sh: fuzz_$h for $seconds s"
    start=$SECONDS
    # -max_len: manifests and stub payload prefixes of a few KiB reach every branch;
    # -timeout: one input taking seconds is a hang worth reporting.
    ASAN_OPTIONS=$fuzz_asan "$build/fuzz/fuzz_$h" "$corpus" "${seeds[@]}" "${dict[@]}" \
        -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$h-" >"$build/fuzz_$h.log" 2>&1
    rc=$?
    # -runs=0: every input of the corpus once, nothing new; a leak fails the exit check.
    if [ $rc -eq 0 ]; then
        echo "fuzz.sh: fuzz_$h: leak check of the corpus"
        ASAN_OPTIONS=$leak_asan "$build/fuzz/fuzz_$h" "$corpus" "${seeds[@]}" -runs=0 \
            -max_len=8192 -rss_limit_mb=2048 >>"$build/fuzz_$h.log" 2>&1
        rc=$?
    fi
    if [ $rc -eq 0 ]; then
        echo "fuzz.sh: fuzz_$h: no crash in $((SECONDS - start)) s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$h.log" | tail -1 | grep -o '[0-9]*$') runs)"
    else
        status=1
        echo "fuzz.sh: fuzz_$h FAILED (exit $rc); log $build/fuzz_$h.log, input:" >&2
        ls "$build/artifacts/$h-"* 2>/dev/null >&2
        tail -n 40 "$build/fuzz_$h.log" >&2
    fi
done
exit $status
