#!/usr/bin/env bash
# fileChecksum() against coreutils' sha256sum (or md5sum) on one 512 MiB file, in alternating
# rounds. Prints each round and the median throughput ratio (checksumbench / coreutils tool;
# goal >= 1.0). SHA-256 is what archive sources are checked with; MD5 is still read from
# older settings files, so it can be measured too.
#
#   bench/checksum.sh [BUILD_DIR] [ROUNDS] [sha256|md5]
# BUILD_DIR defaults to build-bench next to this folder's parent (configured Release);
# CHECKSUMBENCH=/path/to/checksumbench uses an existing binary instead.
# The test file goes to ${TMPDIR:-/tmp} and is removed at the end.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-7}
algo=${3:-sha256}
size_mib=512
case $algo in
sha256) type=4 tool=sha256sum ;;
md5) type=1 tool=md5sum ;;
*)
    echo "unknown algorithm: $algo (sha256 or md5)" >&2
    exit 2
    ;;
esac

bench=${CHECKSUMBENCH:-}
if [ -z "$bench" ]; then
    build_targets "$build" checksumbench
    bench=$build/bench/checksumbench
fi

file=$(mktemp "${TMPDIR:-/tmp}/checksumbench.XXXXXX")
trap 'rm -f "$file" "$file.fc" "$file.ref"' EXIT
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
printf '%-5s %13s %13s %8s   %s\n' round 'fileChecksum' "$tool" 'ratio' '(CPU-time ratio)'
for ((i = 1; i <= rounds; i++)); do
    # Alternate which program runs first.
    if ((i % 2)); then
        run fc "$bench" "$file" "$type"
        run ref "$tool" "$file"
    else
        run ref "$tool" "$file"
        run fc "$bench" "$file" "$type"
    fi
    if [ "$digest_fc" != "$digest_ref" ]; then
        echo "digest mismatch: $digest_fc vs $digest_ref" >&2
        exit 1
    fi
    fc_rate=$(calc "$size_mib / $wall_fc")
    ref_rate=$(calc "$size_mib / $wall_ref")
    ratio=$(calc "$fc_rate / $ref_rate")
    cpu_ratio=$(calc "$cpu_ref / $cpu_fc")
    wall_ratios+=("$ratio")
    cpu_ratios+=("$cpu_ratio")
    printf '%-5s %7.1f MiB/s %7.1f MiB/s %7.3fx   (%.3fx)\n' "$i" "$fc_rate" "$ref_rate" "$ratio" "$cpu_ratio"
done
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median CPU-time ratio (%s CPU s / fileChecksum CPU s): %.3fx\n' "$tool" "$(median "${cpu_ratios[@]}")"
printf 'median throughput ratio fileChecksum(%s)/%s: %.3fx (goal >= 1.0x)\n' "$algo" "$tool" "$(median "${wall_ratios[@]}")"
