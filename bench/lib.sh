# What the benchmark scripts share; sourced by each of them (". bench/lib.sh"), never run.
# Sets top to the source tree.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# calc EXPR: EXPR worked out by awk, with six decimals.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# median NUMBER...: the middle value, or the mean of the two middle ones.
median() {
    printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
        if (NR % 2) print a[(NR + 1) / 2]; else printf "%.6f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# build_dir [BUILD_DIR]: the build folder a script was given, by default build-bench next to
# the source tree's folders.
build_dir() { printf '%s\n' "${1:-$top/build-bench}"; }

# build_targets BUILD_DIR TARGET...: configures BUILD_DIR (Release, no tests) unless it
# already is, then builds the targets.
build_targets() {
    local build=$1
    shift
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCRATEFORGE_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$build" --target "$@" -j"$(nproc)" >/dev/null
}

# need_test_runtime SCRIPT REF: stops the script unless REF (such as
# org.example.Platform//5.15) is in the system installation.
need_test_runtime() {
    flatpak info --system "$2" >/dev/null 2>&1 || {
        echo "$1: $2 is not installed; run scripts/make-test-runtime.sh" >&2
        exit 1
    }
}

# start_xvfb: starts a private X server (Xvfb picks a free display number itself) and exports
# DISPLAY; stop_xvfb (in the script's EXIT trap) stops it.
# Unlike the tests (tests/tools/xvfbserver.cpp), the benchmarks keep Qt's OpenGL integration:
# a start-up figure includes loading it, as on a user's desktop, and the reference program
# loads it too; no leak checker runs here.
start_xvfb() {
    local fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/bench-xvfb.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number
    read -r number <"$fifo"
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$number QT_QPA_PLATFORM=xcb
    # Qt wants a private runtime directory; one for the run keeps its warning out of the figures.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-runtime.XXXXXX")
        export XDG_RUNTIME_DIR
        xvfb_runtime_dir=$XDG_RUNTIME_DIR
    fi
}
stop_xvfb() {
    [ -z "${xvfb_pid:-}" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
    [ -z "${xvfb_runtime_dir:-}" ] || rm -rf "$xvfb_runtime_dir"
}
