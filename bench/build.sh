#!/usr/bin/env bash
# Whole-build wall time through BuilderInstance (buildbench) against the same two tool commands
# (flatpak-builder, then flatpak build-bundle) run by a shell script (twocommands.sh), on the
# sample project of tests/data with its data folder, against the local test runtime.
# Rounds alternate which one runs first; every round starts from an empty build path, so both
# clone, compile and export everything. Prints each round and the median ratio (goal <= 1.02).
#
#   bench/build.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR defaults to build-bench next to this folder's parent (configured Release).
# Needs root (the test runtime in the system installation: scripts/make-test-runtime.sh).
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-5}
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

ratios=() builder_times=() command_times=()
printf '%-5s %12s %12s %8s\n' round BuilderInstance 'two commands' ratio
for ((i = 1; i <= rounds; i++)); do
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
    printf '%-5s %10.2f s %10.2f s %8.3f\n' "$i" "$tb" "$tc" "$r"
    rm -rf "$work/b$i" "$work/c$i"
done
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median build time: BuilderInstance %.2f s, two commands %.2f s\n' "$(median "${builder_times[@]}")" "$(median "${command_times[@]}")"
printf 'whole build: median ratio BuilderInstance / two commands: %.3f (goal <= 1.02)\n' "$(median "${ratios[@]}")"
