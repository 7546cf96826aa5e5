#!/usr/bin/env bash
# The installer stub: its stripped size, the time it takes to check and copy out a 200 MiB
# bundle, and its SHA-256 throughput, each against a reference run in the same script.
#
#   bench/installer.sh [ROUNDS]
#
# Figures (goal in brackets):
#   stub size            stripped stub as the build compiles it          [<= 16384 bytes]
#   stub / sha256sum+cp  stub check + copy + removal, 200 MiB bundle     [<= 1.0]
#   stub / makeself      the same against a "makeself --sha256" installer
#                        of the same bundle, checked and extracted        [<= 0.15]
#   sha256 / sha256sum   throughput of the stub's SHA-256 code            [>= 1.0]
# The stub runs with flatpak and xmessage replaced by "true" (compiled in), so it installs
# nothing; every time is the median of ROUNDS alternating rounds, with warm page cache.
# Needs gcc, strip, sha256sum and makeself. Works in ${TMPDIR:-/tmp}, removed at the end.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
rounds=${1:-5}
size_mib=200
app_id=org.example.Bench

work=$(mktemp -d "${TMPDIR:-/tmp}/installerbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir build run payload
cp "$top/installer/header.c" "$top/installer/header.h" "$top/tests/installer/sha256probe.c" build/

now() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f ms", n / 1e6 }'; }

# The bundle: incompressible, like a real one.
head -c $((size_mib * 1048576)) /dev/urandom >payload/bundle.flatpak
bundle=$work/payload/bundle.flatpak
size=$(stat -c %s "$bundle")
sum=$(sha256sum "$bundle" | cut -c1-64)

# Two passes, as the build compiles the stub; extra arguments after the build's own.
compile_stub() {
    local extra=("$@") first second
    (cd build &&
        gcc -O2 -oheader "-DFLATPAK_BUNDLE_NAME=\"$app_id\"" "-DFLATPAK_BUNDLE_SHA256=\"$sum\"" \
            "-DFLATPAK_BUNDLE_SIZE=$size" "${extra[@]}" header.c && strip header)
    first=$(stat -c %s build/header)
    (cd build &&
        gcc -O2 -oheader "-DFLATPAK_BUNDLE_NAME=\"$app_id\"" "-DFLATPAK_BUNDLE_SHA256=\"$sum\"" \
            "-DFLATPAK_BUNDLE_SIZE=$size" "-DINSTALLER_HEADER_SIZE=$first" "${extra[@]}" header.c &&
        strip header)
    second=$(stat -c %s build/header)
    if [ "$first" != "$second" ]; then
        echo "stub length changed between the passes: $first, then $second" >&2
        exit 1
    fi
}

compile_stub
stub_size=$(stat -c %s build/header)

compile_stub '-DFPBUNDLE_INSTALLER_FLATPAK_EXECPATH="/bin/true"' \
    '-DFPBUNDLE_INSTALLER_XMESSAGE_EXECPATH="true"'
cat build/header "$bundle" >installer
chmod +x installer
(cd build && gcc -O2 -o sha256probe sha256probe.c)

makeself --quiet --sha256 --nocomp --nox11 payload installer.run "bench" true >/dev/null
makeself --quiet --sha256 --nox11 payload installer-gzip.run "bench" true >/dev/null

cat installer installer.run installer-gzip.run "$bundle" >/dev/null

run_stub() { (cd run && ../installer 2>/dev/null >/dev/null); }
run_reference() { sha256sum "$bundle" >/dev/null && cp "$bundle" run/copy && rm run/copy; }
run_makeself() {
    ./"$1" --quiet --nox11 --noexec --target run/extracted >/dev/null && rm -rf run/extracted
}

: >t.stub
: >t.ref
: >t.mk
: >t.mkgz
: >t.hash
: >t.sum
: >t.portable
for ((i = 0; i < rounds; i++)); do
    t=$(now); run_stub; echo $(($(now) - t)) >>t.stub
    t=$(now); run_reference; echo $(($(now) - t)) >>t.ref
    t=$(now); run_makeself installer.run; echo $(($(now) - t)) >>t.mk
    t=$(now); run_makeself installer-gzip.run; echo $(($(now) - t)) >>t.mkgz
    t=$(now); build/sha256probe -f "$bundle" >/dev/null; echo $(($(now) - t)) >>t.hash
    t=$(now); sha256sum "$bundle" >/dev/null; echo $(($(now) - t)) >>t.sum
    t=$(now); build/sha256probe -p -f "$bundle" >/dev/null; echo $(($(now) - t)) >>t.portable
done

stub=$(median $(<t.stub))
ref=$(median $(<t.ref))
mk=$(median $(<t.mk))
mkgz=$(median $(<t.mkgz))
hash=$(median $(<t.hash))
shasum=$(median $(<t.sum))
portable=$(median $(<t.portable))
mibps() { awk -v n="$1" -v s="$size_mib" 'BEGIN { printf "%.0f MiB/s", s / (n / 1e9) }'; }

echo "installer stub benchmark: ${size_mib} MiB bundle, median of $rounds rounds"
echo "stub size (stripped):          $stub_size bytes   (goal <= 16384)"
echo "stub check + copy:             $(ms "$stub")"
echo "sha256sum + cp:                $(ms "$ref")"
echo "makeself --sha256 --nocomp:    $(ms "$mk")   (check + extract + remove)"
echo "makeself --sha256 (gzip):      $(ms "$mkgz")"
echo "stub / (sha256sum + cp):       $(ratio "$stub" "$ref")   (goal <= 1.0)"
echo "stub / makeself --nocomp:      $(ratio "$stub" "$mk")   (goal <= 0.15)"
echo "stub / makeself (gzip):        $(ratio "$stub" "$mkgz")"
echo "stub SHA-256:                  $(mibps "$hash")"
echo "stub SHA-256, portable code:   $(mibps "$portable")   (where the CPU lacks SHA instructions)"
echo "sha256sum:                     $(mibps "$shasum")"
echo "stub SHA-256 / sha256sum:      $(ratio "$shasum" "$hash")   (goal >= 1.0)"
