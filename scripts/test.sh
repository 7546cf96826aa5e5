#!/usr/bin/env bash
# Installs what is missing, builds Crateforge, makes the local flatpak test runtime and runs
# every check, in this order, each one even when an earlier one failed:
#
#   tests       the whole test suite with ctest (extra arguments of this script go to it)
#   sanitizer   the whole suite again in an ASan+UBSan build (scripts/sanitize.sh, build-asan/)
#   clang-tidy  the checks of .clang-tidy on the project's own sources (scripts/clang-tidy.sh)
#   release     a Release build (what a packager builds) in which any warning is an error
#               (scripts/release-build.sh, build-release/)
#   fuzz        each libFuzzer harness for CF_FUZZ_SECONDS (default 60) (scripts/fuzz.sh)
#
# A summary of the stages follows, with every test row that skipped and its reason; the exit
# status is non-zero when any stage failed. ctest reports a test executable with a skipped row
# as "Skipped" (see cmake/CrateforgeTesting.cmake). With CI=true (as in CI) the run also fails
# when the Debian 11 tree cannot be made, or when a test skips for want of something the
# set-up provides (its reason starts with "[setup]": root, mounts, the Debian 11 tree, an
# installed package): there the set-up has run, and such a skip would hide a test that never
# ran. CF_STAGES="tests clang-tidy" runs only the named stages.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=${CF_BUILD_DIR:-$top/build}
"$top/scripts/bootstrap.sh" "$build"

stages=${CF_STAGES:-tests sanitizer clang-tidy release fuzz}
# The end-to-end tests of the suite (plain and sanitized) build real bundles against the local
# test runtimes, one Qt 5 and one Qt 6 pair (about 5 min each the first time on an idle
# machine, about 35 min each on a busy one, then a few seconds); clang-tidy and the fuzz harnesses do not use it.
# The Debian 11 tree of the test that runs a self-installing executable on an older system
# (about a minute the first time) is fetched from the mirror; without it that test skips. On a
# developer's machine a failure to make it stops nothing; in CI it fails the run.
summary=()
failed=0
ci=false
[ "${CI:-}" != true ] || ci=true
case " $stages " in
*" tests "* | *" sanitizer "*)
    as_root "$top/scripts/make-test-runtime.sh"
    if ! as_root "$top/scripts/make-test-chroot.sh" >/dev/null; then
        if $ci; then
            echo "test.sh: the Debian 11 tree could not be made (scripts/make-test-chroot.sh)" >&2
            summary+=("  set-up      FAILED: scripts/make-test-chroot.sh")
            failed=1
        else
            echo "test.sh: the Debian 11 tree could not be made; tst_oldsystem_e2e will skip" >&2
        fi
    fi
    ;;
esac
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# run_stage NAME COMMAND...: runs the command with its output shown and kept, and records
# whether it passed and how long it took.
run_stage() {
    local name=$1 start=$SECONDS rc=0
    shift
    case " $stages " in *" $name "*) ;; *) return 0 ;; esac
    echo
    echo "==== test.sh: stage $name ===="
    set +e
    "$@" 2>&1 | tee "$logs/$name.log"
    rc=${PIPESTATUS[0]}
    set -e
    local took=$((SECONDS - start)) result=passed
    if [ "$rc" -ne 0 ]; then
        result="FAILED (exit $rc)"
        failed=1
    fi
    summary+=("$(printf '  %-11s %-16s %3dm%02ds' "$name" "$result" $((took / 60)) $((took % 60)))")
}

# ctest's closing line ("100% tests passed, 0 tests failed out of N") of a stage's log.
ctest_line() { grep -E '^[0-9]+% tests passed' "$logs/$1.log" 2>/dev/null | tail -n 1 || true; }

# ctest's full log of its last run in a build directory: every test's whole output.
ctest_full_log() { echo "$1/Testing/Temporary/LastTest.log"; }

# skipped_rows NAME BUILD_DIR: writes each row that Qt Test skipped in the stage's ctest run
# ("SKIP   : Class::function(row) reason") with its test's name to $logs/NAME.skips.
skipped_rows() {
    awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
         /^SKIP   : / { sub(/^SKIP   : /, ""); print "    " test ": " $0 }' \
        "$(ctest_full_log "$2")" >"$logs/$1.skips" 2>/dev/null || true
}

asan_build=${CF_ASAN_BUILD_DIR:-$top/build-asan}
# A log of an earlier run must not be read as this one's.
rm -f "$(ctest_full_log "$build")" "$(ctest_full_log "$asan_build")"
run_stage tests bash -c 'cd "$1" && shift && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"' \
    ctest "$build" "$@"
skipped_rows tests "$build"
run_stage sanitizer "$top/scripts/sanitize.sh"
skipped_rows sanitizer "$asan_build"
run_stage clang-tidy "$top/scripts/clang-tidy.sh" "$build"
run_stage release "$top/scripts/release-build.sh"
run_stage fuzz "$top/scripts/fuzz.sh" "${CF_FUZZ_SECONDS:-60}"

echo
echo "==== test.sh: summary ===="
printf '%s\n' "${summary[@]}"
line=$(ctest_line sanitizer)
[ -z "$line" ] || echo "  sanitizer suite: $line"
for name in tests sanitizer; do
    [ -s "$logs/$name.skips" ] || continue
    echo "  skipped in the $name stage (the whole test shows as Skipped in ctest):"
    cat "$logs/$name.skips"
    if $ci && grep -q ' \[setup\] ' "$logs/$name.skips"; then
        echo "  FAILED: with CI=true no test may skip for want of the set-up ([setup] above)"
        failed=1
    fi
done
if [ "$failed" -eq 0 ]; then
    echo "test.sh: every stage passed"
else
    echo "test.sh: some stages FAILED (see above)"
fi
# The whole suite's own closing line stays the last one printed.
line=$(ctest_line tests)
[ -z "$line" ] || echo "$line"
exit "$failed"
