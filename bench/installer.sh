#!/usr/bin/env bash
# The installer stub: its stripped size, the time it takes to check and copy out a 200 MiB
# bundle, and its SHA-256 throughput, each against a reference run in the same script.
#
#   bench/installer.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR defaults to build-bench next to this folder's parent (configured Release); the
# stub's compile line comes from its stubcompileline, which prints the build's own.
#
# Figures (goal in brackets):
#   stub size            stripped stub as the build compiles it: dynamic
#                        against glibc [<= 16384 bytes]; static with musl
#                        where musl-gcc is installed                      [<= 49152 bytes]
#   stub / sha256sum+cp  stub check + copy + removal, 200 MiB bundle, for
#                        the SHA instructions where the CPU has them and
#                        for the portable SHA-256 code every other CPU runs
#                        (the stub built with FPBUNDLE_INSTALLER_PORTABLE_SHA256) [<= 0.7]
#   stub / openssl+cp    the same against the fastest SHA-256 a user has at hand,
#                        "openssl dgst -sha256" (SHA instructions where the CPU
#                        has them)                              [<= 1.0 with them]
#   portable / openssl+cp, no SHA instructions
#                        portable code against the best code of a CPU without
#                        them: openssl told to leave them out
#                        (OPENSSL_ia32cap); a figure, no goal
#   stub / makeself      the same against a makeself installer of the same
#                        bundle that checks once, as the stub does
#                        ("--sha256 --nomd5 --nocrc --nocomp"), checked and
#                        extracted                                        [<= 0.15]
#   sha256 / sha256sum   throughput of the stub's SHA-256 code, both ways [>= 1.0],
#                        and against openssl's, portable against openssl without
#                        SHA instructions (figures)
# The timed stubs are compiled as the build compiles them (static with musl where installed),
# with flatpak and xmessage replaced by "true", so they install nothing; every time is the
# median of ROUNDS alternating rounds, with warm page cache.
# Needs gcc, strip, sha256sum, openssl and makeself. Works in ${TMPDIR:-/tmp}, removed at the end.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=$(build_dir "${1:-}")
rounds=${2:-5}
build_targets "$build" stubcompileline
stubline=$build/bench/stubcompileline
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

# The build's two ways to compile the stub (installer/installertemplate.cpp): static with
# musl, or dynamic against glibc through the stub's own entry point; both for size.
static_cc=
[ -x /usr/bin/musl-gcc ] && static_cc=/usr/bin/musl-gcc
dynamic_cc=/usr/bin/gcc

# stub_line COMPILER [HEADER_SIZE]: the build's compile line for this bundle into the array
# line (of the caller).
stub_line() {
    local text
    text=$("$stubline" "$1" "$app_id" "$sum" "$size" ${2:+"$2"}) || {
        echo "installer.sh: no compile line for $1" >&2
        exit 1
    }
    mapfile -t line <<<"$text"
}

# compile_stub OUT COMPILER EXTRA...: the build's two passes, with EXTRA added to its line.
compile_stub() {
    local out=$1 cc=$2 line first second
    shift 2
    stub_line "$cc"
    (cd build && "${line[@]}" "$@" && strip header)
    first=$(stat -c %s build/header)
    stub_line "$cc" "$first"
    (cd build && "${line[@]}" "$@" && strip header)
    second=$(stat -c %s build/header)
    if [ "$first" != "$second" ]; then
        echo "stub length changed between the passes: $first, then $second" >&2
        exit 1
    fi
    mv build/header "$out"
}

compile_stub build/dynamic "$dynamic_cc"
dynamic_size=$(stat -c %s build/dynamic)
static_size=none
if [ -n "$static_cc" ]; then
    compile_stub build/static "$static_cc"
    static_size=$(stat -c %s build/static)
    timed_cc=$static_cc
else
    timed_cc=$dynamic_cc
fi

stand_ins=('-DFPBUNDLE_INSTALLER_FLATPAK_EXECPATH="/bin/true"'
    '-DFPBUNDLE_INSTALLER_XMESSAGE_EXECPATH="true"')
compile_stub build/native "$timed_cc" "${stand_ins[@]}"
compile_stub build/portable "$timed_cc" "${stand_ins[@]}" -DFPBUNDLE_INSTALLER_PORTABLE_SHA256
for kind in native portable; do
    cat "build/$kind" "$bundle" >"installer-$kind"
    chmod +x "installer-$kind"
done
(cd build && gcc -Os -o sha256probe sha256probe.c)

# By default makeself also checks an MD5 sum and a CRC: the one-check installer is the fair
# reference, the default ones are shown beside it.
makeself --quiet --sha256 --nomd5 --nocrc --nocomp --nox11 payload installer-once.run "bench" \
    true >/dev/null
makeself --quiet --sha256 --nocomp --nox11 payload installer.run "bench" true >/dev/null
makeself --quiet --sha256 --nox11 payload installer-gzip.run "bench" true >/dev/null

cat installer-native installer-portable installer-once.run installer.run installer-gzip.run \
    "$bundle" >/dev/null

# OpenSSL reads the processor's features from OPENSSL_ia32cap; the second word's bit 29 is the
# SHA extensions (CPUID leaf 7, EBX), so ":~0x20000000" makes it run its best code without them.
no_sha_ext=":~0x20000000"
sha_ext=no
grep -qw sha_ni /proc/cpuinfo && sha_ext=yes

run_stub() { (cd run && "../installer-$1" 2>/dev/null >/dev/null); }
run_reference() { sha256sum "$bundle" >/dev/null && cp "$bundle" run/copy && rm run/copy; }
run_openssl() {
    openssl dgst -sha256 "$bundle" >/dev/null && cp "$bundle" run/copy && rm run/copy
}
run_openssl_no_sha_ext() {
    OPENSSL_ia32cap=$no_sha_ext openssl dgst -sha256 "$bundle" >/dev/null &&
        cp "$bundle" run/copy && rm run/copy
}
run_makeself() {
    ./"$1" --quiet --nox11 --noexec --target run/extracted >/dev/null && rm -rf run/extracted
}

: >t.stub
: >t.stubp
: >t.ref
: >t.ossl
: >t.osslp
: >t.mkonce
: >t.mk
: >t.mkgz
: >t.hash
: >t.sum
: >t.portable
: >t.hossl
: >t.hosslp
for ((i = 0; i < rounds; i++)); do
    t=$(now); run_stub native; echo $(($(now) - t)) >>t.stub
    t=$(now); run_stub portable; echo $(($(now) - t)) >>t.stubp
    t=$(now); run_reference; echo $(($(now) - t)) >>t.ref
    t=$(now); run_openssl; echo $(($(now) - t)) >>t.ossl
    t=$(now); run_openssl_no_sha_ext; echo $(($(now) - t)) >>t.osslp
    t=$(now); run_makeself installer-once.run; echo $(($(now) - t)) >>t.mkonce
    t=$(now); run_makeself installer.run; echo $(($(now) - t)) >>t.mk
    t=$(now); run_makeself installer-gzip.run; echo $(($(now) - t)) >>t.mkgz
    t=$(now); build/sha256probe -f "$bundle" >/dev/null; echo $(($(now) - t)) >>t.hash
    t=$(now); sha256sum "$bundle" >/dev/null; echo $(($(now) - t)) >>t.sum
    t=$(now); build/sha256probe -p -f "$bundle" >/dev/null; echo $(($(now) - t)) >>t.portable
    t=$(now); openssl dgst -sha256 "$bundle" >/dev/null; echo $(($(now) - t)) >>t.hossl
    t=$(now); OPENSSL_ia32cap=$no_sha_ext openssl dgst -sha256 "$bundle" >/dev/null
    echo $(($(now) - t)) >>t.hosslp
done

stub=$(median $(<t.stub))
stubp=$(median $(<t.stubp))
ref=$(median $(<t.ref))
ossl=$(median $(<t.ossl))
osslp=$(median $(<t.osslp))
mkonce=$(median $(<t.mkonce))
mk=$(median $(<t.mk))
mkgz=$(median $(<t.mkgz))
hash=$(median $(<t.hash))
shasum=$(median $(<t.sum))
portable=$(median $(<t.portable))
hossl=$(median $(<t.hossl))
hosslp=$(median $(<t.hosslp))
mibps() { awk -v n="$1" -v s="$size_mib" 'BEGIN { printf "%.0f MiB/s", s / (n / 1e9) }'; }

echo "installer stub benchmark: ${size_mib} MiB bundle, median of $rounds rounds"
echo "timed stubs compiled with:     $timed_cc"
echo "CPU:                           $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores, SHA instructions: $sha_ext"
echo "stub size, dynamic (glibc):    $dynamic_size bytes   (goal <= 16384)"
echo "stub size, static (musl):      $static_size bytes   (goal <= 49152)"
echo "stub check + copy:             $(ms "$stub")"
echo "stub check + copy, portable:   $(ms "$stubp")"
echo "sha256sum + cp:                $(ms "$ref")"
echo "openssl dgst -sha256 + cp:     $(ms "$ossl")"
echo "the same, no SHA instructions: $(ms "$osslp")   (OPENSSL_ia32cap=$no_sha_ext)"
echo "makeself, one check (--sha256 --nomd5 --nocrc --nocomp): $(ms "$mkonce")   (check + extract + remove)"
echo "makeself --sha256 --nocomp:    $(ms "$mk")   (also MD5 and CRC)"
echo "makeself --sha256 (gzip):      $(ms "$mkgz")"
echo "stub / (sha256sum + cp):       $(ratio "$stub" "$ref")   (goal <= 0.7)"
echo "portable / (sha256sum + cp):   $(ratio "$stubp" "$ref")   (goal <= 0.7; the CPUs without SHA instructions)"
echo "portable hash only / (sha256sum + cp): $(ratio "$portable" "$ref")   (figure: the floor of the line above, reading and hashing without a copy)"
if [ "$sha_ext" = yes ]; then
    echo "stub / (openssl + cp):         $(ratio "$stub" "$ossl")   (goal <= 1.0)"
else
    echo "stub / (openssl + cp):         $(ratio "$stub" "$ossl")   (no SHA instructions here: the stub runs its portable code)"
fi
echo "portable / (openssl + cp), both without SHA instructions: $(ratio "$stubp" "$osslp")   (figure)"
echo "stub / makeself, one check:    $(ratio "$stub" "$mkonce")   (goal <= 0.15)"
echo "stub / makeself --nocomp:      $(ratio "$stub" "$mk")"
echo "stub / makeself (gzip):        $(ratio "$stub" "$mkgz")"
echo "stub SHA-256:                  $(mibps "$hash")"
echo "stub SHA-256, portable code:   $(mibps "$portable")"
echo "sha256sum:                     $(mibps "$shasum")"
echo "openssl dgst -sha256:          $(mibps "$hossl")"
echo "openssl, no SHA instructions:  $(mibps "$hosslp")"
echo "stub SHA-256 / sha256sum:      $(ratio "$shasum" "$hash")   (goal >= 1.0)"
echo "portable SHA-256 / sha256sum:  $(ratio "$shasum" "$portable")   (goal >= 1.0)"
echo "stub SHA-256 / openssl:        $(ratio "$hossl" "$hash")   (figure)"
echo "portable SHA-256 / openssl, no SHA instructions: $(ratio "$hosslp" "$portable")   (figure)"
