#!/usr/bin/env bash
# fileChecksum(MD5) against md5sum on one 512 MiB file, in alternating rounds.
# Prints each round and the median throughput ratio (checksumbench / md5sum; goal >= 1.0).
#
#   bench/checksum.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR defaults to build-bench next to this folder's parent (configured Release);
# CHECKSUMBENCH=/path/to/checksumbench uses an existing binary instead.
# The test file goes to ${TMPDIR:-/tmp} and is removed at the end.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-7}
size_mib=512

bench=${CHECKSUMBENCH:-}
if [ -z "$bench" ]; then
    build_targets "$build" checksumbench
    bench=$build/bench/checksumbench
fi

file=$(mktemp "${TMPDIR:-/tmp}/checksumbench.XXXXXX")
trap 'rm -f "$file" "$file.fc" "$file.md5"' EXIT
# Incompressible content; both programs then read it from the page cache.
head -c $((size_mib * 1048576)) /dev/urandom >"$file"
cat "$file" >/dev/null

# run NAME CMD...: runs CMD, leaves its digest in digest_NAME, its wall time in wall_NAME
# and its CPU time (user + sys) in cpu_NAME.
run() {
    local name=$1 t
    shift
    local TIMEFORMAT='%R %U %S'
    t=$( { time "$@" | cut -d' ' -f1 >"$file.$name"; } 2>&1 )
    printf -v "digest_$name" '%s' "$(cat "$file.$name")"
    printf -v "wall_$name" '%s' "$(echo "$t" | awk '{print $1}')"
    printf -v "cpu_$name" '%s' "$(echo "$t" | awk '{print $2 + $3}')"
}

wall_ratios=()
cpu_ratios=()
printf '%-5s %13s %13s %8s   %s\n' round 'fileChecksum' 'md5sum' 'ratio' '(CPU-time ratio)'
for ((i = 1; i <= rounds; i++)); do
    # Alternate which program runs first.
    if ((i % 2)); then
        run fc "$bench" "$file" 1
        run md5 md5sum "$file"
    else
        run md5 md5sum "$file"
        run fc "$bench" "$file" 1
    fi
    if [ "$digest_fc" != "$digest_md5" ]; then
        echo "digest mismatch: $digest_fc vs $digest_md5" >&2
        exit 1
    fi
    fc_rate=$(calc "$size_mib / $wall_fc")
    md5_rate=$(calc "$size_mib / $wall_md5")
    ratio=$(calc "$fc_rate / $md5_rate")
    cpu_ratio=$(calc "$cpu_md5 / $cpu_fc")
    wall_ratios+=("$ratio")
    cpu_ratios+=("$cpu_ratio")
    printf '%-5s %7.1f MiB/s %7.1f MiB/s %7.3fx   (%.3fx)\n' "$i" "$fc_rate" "$md5_rate" "$ratio" "$cpu_ratio"
done
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median CPU-time ratio (md5sum CPU s / fileChecksum CPU s): %.3fx\n' "$(median "${cpu_ratios[@]}")"
printf 'median throughput ratio fileChecksum(MD5)/md5sum: %.3fx (goal >= 1.0x)\n' "$(median "${wall_ratios[@]}")"
