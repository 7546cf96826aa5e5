#!/usr/bin/env bash
# Choosing a project: the SDK's own qmake reading it in its sandbox (what the wizard's
# proposals come from once it answers), against starting that sandbox with a command that
# does nothing (`flatpak run --command=true SDK`), on a subdirs project of three parts.
# Rounds alternate which one runs first. Prints each round, the plain reading's time (what
# the page shows at once) and the median ratio (goal <= 2.0: qmake's own work costs no more
# than the sandbox start itself).
#
#   bench/evaluation.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-9}
sdk=org.example.Sdk//5.15
need_test_runtime evaluation.sh "$sdk"
build_targets "$build" evaluationbench

project=$(mktemp -d "${TMPDIR:-/tmp}/evaluationbench.XXXXXX")
trap 'rm -rf "$project"' EXIT
mkdir -p "$project/app" "$project/core" "$project/plugin"
printf 'TEMPLATE = subdirs\nSUBDIRS = core plugin app\napp.depends = core\n' >"$project/top.pro"
printf 'TEMPLATE = lib\nTARGET = core\nSOURCES = core.cpp\n' >"$project/core/core.pro"
printf 'TEMPLATE = lib\nCONFIG += plugin\nTARGET = hello\nSOURCES = p.cpp\n' >"$project/plugin/plugin.pro"
printf 'QT += widgets\nqml { TARGET = x-qml } else { TARGET = viewer }\nSOURCES = main.cpp\ntarget.path = $$PREFIX/bin\nINSTALLS += target\n' >"$project/app/app.pro"

# bare: milliseconds of a sandbox start that runs nothing.
bare() {
    local t0=$EPOCHREALTIME
    flatpak run --sandbox --die-with-parent --unshare=network --command=true "$sdk"
    ms_bare=$(calc "(${EPOCHREALTIME/./} - ${t0/./}) / 1000")
}
evaluated() {
    local out
    out=$("$build/bench/evaluationbench" "$project/top.pro" "$project" "$sdk")
    ms_eval=$(echo "$out" | awk '/^evaluated_ms/ {print $2}')
    ms_plain=$(echo "$out" | awk '/^plain_ms/ {print $2}')
}

bare
evaluated # not counted: the SDK's files are then in the page cache for both
ratios=() plains=()
printf '%-5s %12s %12s %8s %10s\n' round 'qmake (ms)' 'bare (ms)' ratio 'plain (ms)'
for ((i = 1; i <= rounds; i++)); do
    if ((i % 2)); then
        evaluated
        bare
    else
        bare
        evaluated
    fi
    ratio=$(calc "$ms_eval / $ms_bare")
    ratios+=("$ratio")
    plains+=("$ms_plain")
    printf '%-5s %12.1f %12.1f %8.3f %10.2f\n' "$i" "$ms_eval" "$ms_bare" "$ratio" "$ms_plain"
done
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median plain reading: %.2f ms\n' "$(median "${plains[@]}")"
printf 'median ratio qmake in the sandbox / bare sandbox start: %.3fx (goal <= 2.0x)\n' "$(median "${ratios[@]}")"
