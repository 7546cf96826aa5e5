#!/usr/bin/env bash
# Whole-build wall time through BuilderInstance (buildbench) against the same two tool commands
# (flatpak-builder, then flatpak build-bundle) run by a shell script (twocommands.sh), on the
# sample project of tests/data with its data folder, against the local test runtime.
# Rounds alternate which one runs first; every round starts from an empty build path, so both
# clone, compile and export everything. Single rounds swing by about 20 % (flatpak-builder's own
# time drifts from build to build), so a fixed handful of rounds cannot judge a 2 % goal: from
# MIN_ROUNDS on, rounds are added until the median ratio is known well enough, that is until
# its 95 % confidence interval (from the ranks of the ratios, which assumes nothing of their
# spread) is no wider than +-2 %, or lies wholly on one side of the goal; after MAX_ROUNDS the
# script says that the median could not be pinned down and prints the interval it has.
# Prints each round with the interval so far, and the median ratio (goal <= 1.02).
#
#   bench/build.sh [BUILD_DIR] [MIN_ROUNDS] [MAX_ROUNDS]
# BUILD_DIR defaults to build-bench next to this folder's parent (configured Release);
# MIN_ROUNDS to 6 (the fewest with a 95 % interval), MAX_ROUNDS to 40.
# Needs root (the test runtime in the system installation: scripts/make-test-runtime.sh).
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
min_rounds=${2:-6}
max_rounds=${3:-40}
goal=1.02 margin=0.02
runtime=org.example.Platform sdk=org.example.Sdk version=5.15
appid=com.example.sampleapp

build_targets "$build" buildbench
bench=$build/bench/buildbench
need_test_runtime build.sh "$runtime//$version"

work=$(mktemp -d "${TMPDIR:-/tmp}/buildbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$top/tests/data/sampleapp" "$work/sampleapp"
git -C "$work/sampleapp" init -q -b main
git -C "$work/sampleapp" add .
git -C "$work/sampleapp" -c user.name=bench -c user.email=bench@example.invalid commit -q -m sample
data=$top/tests/data/sampleapp-data

# builder DIR: one build through BuilderInstance into DIR; leaves the wall time in t.
builder() {
    mkdir -p "$1"
    local t0=$EPOCHREALTIME
    "$bench" "$work/sampleapp" sampleapp.pro "$data" "$1" "$appid" "$runtime" "$sdk" "$version" \
        main >"$1.out" 2>&1 || { echo "build.sh: buildbench failed:" >&2; tail -20 "$1/build_log.txt" >&2; exit 1; }
    t=$(calc "$EPOCHREALTIME - $t0")
}
# commands DIR: the same build with the two commands, from the builder's manifest.
commands() {
    mkdir -p "$1"
    cp "$work/warm/manifest.json" "$1/manifest.json"
    local t0=$EPOCHREALTIME
    bash "$top/bench/twocommands.sh" "$1" "$appid" >"$1.out" 2>&1 || { echo "build.sh: reference build failed:" >&2; tail -20 "$1.out" >&2; exit 1; }
    t=$(calc "$EPOCHREALTIME - $t0")
}

# A first build, not counted, warms the caches and leaves the manifest (and the packed data
# folder it names) that the reference rounds build from.
builder "$work/warm"

# median_interval NUMBER...: "LOW HIGH", the 95 % confidence interval of the median from the
# ranks k and n-k+1 of the sorted values (k the largest rank with P(Bin(n, 1/2) < k) <= 2.5 %),
# or nothing when there are too few values for one.
median_interval() {
    printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
        n = NR; k = 0; c = 0; p = 0.5 ^ n
        for (j = 0; j < n; j++) { c += p; if (c > 0.025) break; k = j + 1; p = p * (n - j) / (j + 1) }
        if (k >= 1) print a[k], a[n - k + 1] }'
}
# settled LOW HIGH: whether the interval pins the median down: narrow enough, or clear of the goal.
settled() {
    awk -v lo="$1" -v hi="$2" -v g="$goal" -v m="$margin" \
        'BEGIN { exit !((hi - lo) <= 2 * m || hi <= g || lo > g) }'
}

ratios=() builder_times=() command_times=() interval=""
printf '%-5s %12s %12s %8s   %s\n' round BuilderInstance 'two commands' ratio '95 % interval of the median'
for ((i = 1; i <= max_rounds; i++)); do
    if ((i % 2)); then
        builder "$work/b$i"; tb=$t
        commands "$work/c$i"; tc=$t
    else
        commands "$work/c$i"; tc=$t
        builder "$work/b$i"; tb=$t
    fi
    [ -s "$work/b$i/sampleapp" ] && [ -s "$work/c$i/sampleapp" ] || { echo "build.sh: a bundle is missing" >&2; exit 1; }
    r=$(calc "$tb / $tc")
    ratios+=("$r") builder_times+=("$tb") command_times+=("$tc")
    interval=$(median_interval "${ratios[@]}")
    printf '%-5s %10.2f s %10.2f s %8.3f   %s\n' "$i" "$tb" "$tc" "$r" "${interval:--}"
    rm -rf "$work/b$i" "$work/c$i"
    # shellcheck disable=SC2086 # the interval is two numbers
    if ((i >= min_rounds)) && [ -n "$interval" ] && settled $interval; then
        break
    fi
done
rounds=${#ratios[@]}
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median build time: BuilderInstance %.2f s, two commands %.2f s\n' "$(median "${builder_times[@]}")" "$(median "${command_times[@]}")"
# shellcheck disable=SC2086
if [ -n "$interval" ] && settled $interval; then
    printf 'whole build: median ratio BuilderInstance / two commands: %.3f (goal <= %s), 95 %% interval %s to %s after %d rounds\n' \
        "$(median "${ratios[@]}")" "$goal" ${interval} "$rounds"
else
    printf 'whole build: median ratio BuilderInstance / two commands: %.3f (goal <= %s); NOT SETTLED: after %d rounds the 95 %% interval is %s, wider than +-%s and across the goal: the machine is too noisy to judge a 2 %% goal\n' \
        "$(median "${ratios[@]}")" "$goal" "$rounds" "${interval:-none}" "$margin"
fi
