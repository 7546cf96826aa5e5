#!/usr/bin/env bash
# Peak memory of the wizard during a real build: the wizard is walked to a build of the sample
# project (self-installing executable, the local test runtime) on a private X server, and its
# peak resident size (VmHWM) is read before the build starts and after it ended. For scale,
# the peak of a bare QWizard program on the same server is printed too.
#
#   bench/memory.sh [BUILD_DIR]
# Needs root (the test runtime in the system installation: scripts/make-test-runtime.sh).
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
build_targets "$build" wizardbench qwizardbench
need_test_runtime memory.sh org.example.Platform//5.15
work=$(mktemp -d "${TMPDIR:-/tmp}/membench.XXXXXX")
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb
export LANG=C.UTF-8

cp -r "$top/tests/data/sampleapp" "$work/sampleapp"
git -C "$work/sampleapp" init -q -b main
git -C "$work/sampleapp" add .
git -C "$work/sampleapp" -c user.name=bench -c user.email=bench@example.invalid commit -q -m sample
mkdir -p "$work/out"

out=$("$build/bench/wizardbench" build "$work/sampleapp" sampleapp.pro "$top/tests/data/sampleapp-data" "$work/out") || {
    echo "memory.sh: the build failed" >&2; tail -20 "$work/out/build_log.txt" >&2; exit 1; }
echo "$out"
get() { echo "$out" | awk -v k="$1" '$1 == k {print $2}'; }
bare=
if [ -x /usr/bin/time ]; then
    bare=$( { /usr/bin/time -f '%M' "$build/bench/qwizardbench" >/dev/null; } 2>&1 | tail -n 1)
    [[ $bare =~ ^[0-9]+$ ]] || bare=
fi
printf 'memory: wizard peak resident size %.1f MiB after a build (%.1f MiB before it)%s (figure)\n' \
    "$(awk "BEGIN {print $(get wizard_vmhwm_kib_after_build) / 1024}")" \
    "$(awk "BEGIN {print $(get wizard_vmhwm_kib_before_build) / 1024}")" \
    "${bare:+; bare QWizard $(awk "BEGIN {printf \"%.1f\", $bare / 1024}") MiB}"
