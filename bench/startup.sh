#!/usr/bin/env bash
# Start-up of the wizard: from process start to its first painted frame, against a bare
# QWizard program (qwizardbench), both on a private X server. Rounds alternate which one runs
# first. Prints each round and the median ratio (goal <= 1.3).
#
#   bench/startup.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-15}
build_targets "$build" wizardbench qwizardbench
trap stop_xvfb EXIT
start_xvfb
export LANG=C.UTF-8

# first_frame CMD...: milliseconds from just before the start to the first frame, in ms.
first_frame() {
    local t0=$EPOCHREALTIME out
    out=$("$@" | awk '/^first_frame_us/ {print $2}')
    [ -n "$out" ] || { echo "startup.sh: $1 printed no frame time" >&2; exit 1; }
    ms=$(calc "$out / 1000 - ${t0/./} / 1000")
}

# One run of each first, not counted: the libraries are then in the page cache for both.
first_frame "$build/bench/wizardbench" startup
first_frame "$build/bench/qwizardbench"

ratios=() wiz=() bare=()
printf '%-5s %10s %10s %8s\n' round wizard QWizard ratio
for ((i = 1; i <= rounds; i++)); do
    if ((i % 2)); then
        first_frame "$build/bench/wizardbench" startup; w=$ms
        first_frame "$build/bench/qwizardbench"; b=$ms
    else
        first_frame "$build/bench/qwizardbench"; b=$ms
        first_frame "$build/bench/wizardbench" startup; w=$ms
    fi
    r=$(calc "$w / $b")
    ratios+=("$r") wiz+=("$w") bare+=("$b")
    printf '%-5s %7.1f ms %7.1f ms %8.3f\n' "$i" "$w" "$b" "$r"
done
printf 'median first frame: wizard %.1f ms, bare QWizard %.1f ms\n' "$(median "${wiz[@]}")" "$(median "${bare[@]}")"
printf 'start-up: median ratio wizard / bare QWizard: %.3f (goal <= 1.3)\n' "$(median "${ratios[@]}")"
