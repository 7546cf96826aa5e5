#!/usr/bin/env bash
# The wizard's log view while a build writes a large log: 100 MiB arrive in 100 chunks of
# 1 MiB, one per log-timer tick (2000 ms in a build), and each refresh of the view (reading
# the new part of the log file and showing it) is timed with the view on screen. The time per
# refresh must not grow with the log already shown: prints the mean time at the start, middle
# and end, and the ratio end / start (goal <= 1.5, i.e. no growth beyond noise).
#
#   bench/logview.sh [BUILD_DIR] [CHUNKS] [CHUNK_KIB]
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
chunks=${2:-100}
chunk_kib=${3:-1024}
build_targets "$build" wizardbench
work=$(mktemp -d "${TMPDIR:-/tmp}/logbench.XXXXXX")
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb
export LANG=C.UTF-8

out=$("$build/bench/wizardbench" log "$work" "$chunks" "$chunk_kib")
echo "$out"
get() { echo "$out" | awk -v k="$1" '$1 == k {print $2}'; }
printf 'log view: %s MiB in %s chunks, refresh %.2f ms at the start, %.2f ms in the middle, %.2f ms at the end\n' \
    "$(get log_total_mib)" "$chunks" "$(get log_refresh_ms_start)" "$(get log_refresh_ms_middle)" "$(get log_refresh_ms_end)"
printf 'log view: ratio refresh time end / start: %.3f (goal <= 1.5: no growth with the log shown)\n' "$(get log_end_over_start)"
