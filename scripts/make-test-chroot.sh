#!/usr/bin/env bash
# Makes a minimal Debian 11 (bullseye, glibc 2.31) tree for the test that runs a
# self-installing executable on an older distribution than the one it was built on
# (tst_oldsystem_e2e):
#
#   /var/tmp/crateforge-test-chroot/bullseye    (CF_CHROOT_DIR changes it)
#
# mmdebstrap fetches it from the Debian mirror this machine's own apt sources name for its
# release (CF_CHROOT_MIRROR overrides it). Idempotent: when the tree is there and made by this
# recipe the script only says so (well under a second); otherwise it makes it (a minute or
# two with a warm network). Prints the tree's path on its last line.
#
# Needs root (mmdebstrap in root mode). CF_CHROOT_FORCE=1 makes it again.
set -euo pipefail

: "${CF_CHROOT_DIR:=/var/tmp/crateforge-test-chroot/bullseye}"
: "${CF_CHROOT_SUITE:=bullseye}"
: "${CF_CHROOT_FORCE:=0}"

T0=$SECONDS
log() { printf '[test-chroot %4ss] %s\n' "$((SECONDS - T0))" "$*" >&2; }
die() {
    log "error: $*"
    exit 1
}

# The URI of the first apt source that serves this machine's release from its main
# component, in one-line (.list) or deb822 (.sources) form; empty when there is none.
host_mirror() {
    local codename f
    codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
    [ -n "$codename" ] || return 0
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v suite="$codename" '$1 == "deb" {
                i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) { print $i; exit }
            }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Stanzas are separated by blank lines; the first URI of a deb stanza for the suite.
        awk -v suite="$codename" '
            function check() { if (deb && hit && uri != "") { print uri; found = 1; exit } }
            /^[[:space:]]*$/ { check(); deb = 0; hit = 0; uri = ""; next }
            /^Types:/ { deb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/) }
            /^URIs:/ { uri = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
            END { if (!found) check() }' "$f"
    done
}

[ "$(id -u)" = 0 ] || die "must run as root (mmdebstrap in root mode)"
if [ -z "${CF_CHROOT_MIRROR:-}" ]; then
    CF_CHROOT_MIRROR=$(host_mirror | sed -n 1p)
    : "${CF_CHROOT_MIRROR:=http://deb.debian.org/debian}"
fi

# Bumped when the recipe changes; kept in the stamp file and compared on every run.
RECIPE_VERSION=1
STAMP="crateforge-test-chroot v${RECIPE_VERSION} ${CF_CHROOT_SUITE} ${CF_CHROOT_MIRROR}"

parent=$(dirname "$CF_CHROOT_DIR")
mkdir -p "$parent"
exec 9>"$parent/.lock"
flock 9

if [ "$CF_CHROOT_FORCE" != 1 ] && [ "$(cat "$CF_CHROOT_DIR.stamp" 2>/dev/null)" = "$STAMP" ] &&
    [ -x "$CF_CHROOT_DIR/bin/sh" ]; then
    log "$CF_CHROOT_SUITE tree is current"
    echo "$CF_CHROOT_DIR"
    exit 0
fi

command -v mmdebstrap >/dev/null || {
    log "installing mmdebstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap >&2
}
log "making the $CF_CHROOT_SUITE tree from $CF_CHROOT_MIRROR with mmdebstrap"
rm -rf "$CF_CHROOT_DIR" "$CF_CHROOT_DIR.stamp" "$CF_CHROOT_DIR.new"
mmdebstrap --variant=minbase --mode=root --quiet \
    --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-exclude=/usr/share/locale/*' \
    "$CF_CHROOT_SUITE" "$CF_CHROOT_DIR.new" "deb $CF_CHROOT_MIRROR $CF_CHROOT_SUITE main" >&2
mv "$CF_CHROOT_DIR.new" "$CF_CHROOT_DIR"
echo "$STAMP" >"$CF_CHROOT_DIR.stamp"
log "done: glibc $(chroot "$CF_CHROOT_DIR" /usr/bin/ldd --version | head -n 1 | awk '{ print $NF }')"
echo "$CF_CHROOT_DIR"
