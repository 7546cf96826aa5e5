#!/usr/bin/env bash
# Builds and installs small local flatpak runtimes and SDKs able to compile a qmake (or
# CMake) Qt Widgets project, offline, only from Debian packages of this machine's own apt
# sources, one pair per Qt major version:
#
#   org.example.Platform//5.15   Debian minbase + Qt 5 run-time libraries + fonts
#   org.example.Sdk//5.15        the same + build-essential, qtbase5-dev (qmake), cmake, ...
#   org.example.Platform//6.4    Debian minbase + Qt 6 run-time libraries + fonts
#   org.example.Sdk//6.4         the same + build-essential, qt6-base-dev, cmake, ..., with
#                                Qt 6's qmake as "qmake" on the PATH, as in the Qt 6
#                                desktop SDKs
#   org.example.Platform//5.14, org.example.Sdk//5.14
#                                the 5.15 commits again, marked end of life (see the end)
#
# All land in the system installation (/var/lib/flatpak) from a local unsigned ostree
# repository added as the remote "crateforge-test". The end-to-end tests build against them.
# Beside the repository lies crateforge-test.flatpakrepo, the remote's description as a
# bundle names it (build-bundle --runtime-repo), so that installing a bundle elsewhere can
# fetch the runtime from this repository.
#
# Idempotent, per pair: when both refs are installed from this recipe the script checks them
# and goes on (about 1 s); when only the ostree repository is left it reinstalls (about 6 s);
# otherwise it builds the trees with mmdebstrap (about 5 min per pair on 2 cores).
#
# Needs root. CF_RT_BRANCH=5.15 (or 6.4) makes one pair only, else CF_RT_BRANCHES lists
# them. CF_RT_FORCE=1 rebuilds. CF_RT_WORK changes the scratch folder.
set -euo pipefail

: "${CF_RT_WORK:=/var/tmp/crateforge-test-runtime}"
: "${CF_RT_PLATFORM:=org.example.Platform}"
: "${CF_RT_SDK:=org.example.Sdk}"
: "${CF_RT_REMOTE:=crateforge-test}"
: "${CF_RT_SUITE:=bookworm}"
: "${CF_RT_FORCE:=0}"
: "${CF_RT_BRANCHES:=5.15 6.4}"

# Without a branch, one run of this script per pair, each under the scratch folder's lock.
if [ -z "${CF_RT_BRANCH:-}" ]; then
    for branch in $CF_RT_BRANCHES; do
        CF_RT_BRANCH=$branch "$BASH" "${BASH_SOURCE[0]}"
    done
    exit 0
fi

# The branch exported again with an end-of-life note; only the Qt 5 pair has one.
[ "$CF_RT_BRANCH" != 5.15 ] || : "${CF_RT_EOL_BRANCH:=5.14}"
: "${CF_RT_EOL_BRANCH:=}"

# Packages common to both pairs. flatpak-builder itself uses patch, strip (binutils) and
# eu-strip (elfutils) inside the SDK; ccache serves flatpak-builder --ccache;
# appstream-compose (appstream-util) turns an installed metainfo file into the app's catalogue
# and reads SVG icons through gdk-pixbuf's SVG loader (librsvg2-common),
# as the SDKs of the public runtimes do. cmake and ninja-build serve flatpak-builder's
# cmake-ninja build system.
COMMON_PLATFORM_PKGS="fontconfig fonts-dejavu-core"
COMMON_SDK_PKGS="pkgconf patch elfutils binutils git ccache appstream-util librsvg2-common
  cmake ninja-build"
case "$CF_RT_BRANCH" in
5.*)
    PLATFORM_PKGS="libqt5core5a libqt5gui5 libqt5widgets5 libqt5dbus5 libqt5network5
      libqt5concurrent5 libqt5printsupport5 libqt5sql5 libqt5sql5-sqlite libqt5test5
      libqt5xml5 $COMMON_PLATFORM_PKGS"
    # qmake comes with qtbase5-dev through qtchooser.
    SDK_PKGS="$PLATFORM_PKGS build-essential qtbase5-dev qtbase5-dev-tools qt5-qmake
      $COMMON_SDK_PKGS"
    ;;
6.*)
    # Debian keeps Qt 6's platform plugins (xcb, offscreen, ...) apart from libqt6gui6.
    PLATFORM_PKGS="libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6
      libqt6concurrent6 libqt6printsupport6 libqt6sql6 libqt6sql6-sqlite libqt6test6
      libqt6xml6 libqt6opengl6 qt6-qpa-plugins $COMMON_PLATFORM_PKGS"
    # Debian names Qt 6's qmake "qmake6"; make_runtime_dir links "qmake" to it.
    SDK_PKGS="$PLATFORM_PKGS build-essential qt6-base-dev qt6-base-dev-tools qmake6
      $COMMON_SDK_PKGS"
    ;;
*)
    echo "make-test-runtime.sh: no recipe for branch $CF_RT_BRANCH (5.x or 6.x)" >&2
    exit 1
    ;;
esac
HOST_PKGS="flatpak flatpak-builder bubblewrap ostree fuse3 mmdebstrap git"

# Bumped when the recipe changes; kept in the commit subject and compared on every run.
RECIPE_VERSION=3
STAMP="crateforge-test-runtime v${RECIPE_VERSION} ${CF_RT_SUITE} $(echo "$SDK_PKGS $PLATFORM_PKGS" | tr -s ' \n' ' ' | md5sum | cut -c1-12)"
REPO="$CF_RT_WORK/repo"
T0=$SECONDS

log() { printf '[test-runtime %s %4ss] %s\n' "$CF_RT_BRANCH" "$((SECONDS - T0))" "$*"; }
die() {
    log "error: $*"
    exit 1
}

[ "$(id -u)" = 0 ] || die "must run as root (system installation, mmdebstrap in root mode)"
mkdir -p "$CF_RT_WORK"
exec 9>"$CF_RT_WORK/.lock"
flock 9

missing=""
for p in $HOST_PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    log "installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing
fi

ARCH=$(flatpak --default-arch)
installed_ok() { flatpak info --system "$1//${2:-$CF_RT_BRANCH}" 2>/dev/null | grep -qF "Subject: $STAMP"; }
eol_ok() { [ -z "$CF_RT_EOL_BRANCH" ] || { installed_ok "$1" "$CF_RT_EOL_BRANCH" && flatpak info --system "$1//$CF_RT_EOL_BRANCH" | grep -q '^ *End-of-life:'; }; }
in_repo_ok() { [ -d "$REPO/objects" ] && ostree --repo="$REPO" show "runtime/$1/$ARCH/$CF_RT_BRANCH" 2>/dev/null | grep -qF "$STAMP"; }

# The remote's .flatpakrepo file. Unsigned, so it has no GPGKey line: flatpak then adds the
# remote with gpg-verify=false and gpg-verify-summary=false. It must not name a collection
# ID either (flatpak refuses CollectionID without GPGKey). The file URL reaches the repository
# directly; its summary file, which flatpak reads first, is kept by build-export. Rewritten
# only when its content changes.
write_repo_file() {
    local file="$CF_RT_WORK/$CF_RT_REMOTE.flatpakrepo" text
    text=$(printf '[Flatpak Repo]\nTitle=Crateforge test runtime\nUrl=file://%s\n' "$REPO")
    if [ "$(cat "$file" 2>/dev/null)" != "$text" ]; then
        printf '%s\n' "$text" >"$file.tmp"
        mv -f "$file.tmp" "$file"
    fi
}
write_repo_file

if [ "$CF_RT_FORCE" != 1 ] && installed_ok "$CF_RT_PLATFORM" && installed_ok "$CF_RT_SDK" \
    && eol_ok "$CF_RT_PLATFORM" && eol_ok "$CF_RT_SDK"; then
    log "$CF_RT_PLATFORM and $CF_RT_SDK//$CF_RT_BRANCH are installed and current"
    exit 0
fi

build_tree() { # target package-list
    local target=$1 pkgs src=() f
    pkgs=$(echo "$2" | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -qE "^[^#]*\b${CF_RT_SUITE}\b" "$f" && src+=("$f")
    done
    [ ${#src[@]} -gt 0 ] || die "no apt source for $CF_RT_SUITE in /etc/apt"
    rm -rf "$target"
    mkdir -p "$CF_RT_WORK/debcache"
    mmdebstrap --variant=minbase --mode=root --skip=essential/unlink --quiet \
        --setup-hook="mkdir -p \"\$1\"/var/cache/apt/archives/" \
        --setup-hook="sync-in $CF_RT_WORK/debcache /var/cache/apt/archives/" \
        --customize-hook="sync-out /var/cache/apt/archives $CF_RT_WORK/debcache" \
        --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/doc/*' \
        --dpkgopt='path-exclude=/usr/share/info/*' --dpkgopt='path-exclude=/usr/share/locale/*' \
        --include="$pkgs" "$CF_RT_SUITE" "$target" "${src[@]}"
}

# A runtime is DIR/metadata plus DIR/files (the tree's /usr, with its /etc inside).
make_runtime_dir() { # tree dir id
    local tree=$1 dir=$2 id=$3
    rm -rf "$dir"
    mkdir -p "$dir"
    mv "$tree/usr" "$dir/files"
    mv "$tree/etc" "$dir/files/etc"
    rm -rf "$tree"
    rm -f "$dir"/files/etc/{shadow,gshadow,shadow-,gshadow-,passwd-,group-,.pwd.lock}
    # flatpak regenerates ld.so.cache per app only when the runtime has bin/ldconfig.
    [ -e "$dir/files/bin/ldconfig" ] || ln -s ../sbin/ldconfig "$dir/files/bin/ldconfig"
    # Qt 6's qmake is "qmake" on the PATH of the Qt 6 desktop SDKs; Debian only has "qmake6".
    [ -e "$dir/files/bin/qmake" ] || [ ! -e "$dir/files/bin/qmake6" ] \
        || ln -s qmake6 "$dir/files/bin/qmake"
    # An empty ld.so.conf, as the freedesktop runtimes ship it, makes flatpak write its own:
    # /app/lib and the extensions' folders first. Debian's loader finds the runtime's own
    # libraries in its built-in multiarch folders.
    : >"$dir/files/etc/ld.so.conf"
    printf '[Runtime]\nname=%s\nruntime=%s/%s/%s\nsdk=%s/%s/%s\n' "$id" \
        "$CF_RT_PLATFORM" "$ARCH" "$CF_RT_BRANCH" "$CF_RT_SDK" "$ARCH" "$CF_RT_BRANCH" >"$dir/metadata"
}

if [ "$CF_RT_FORCE" = 1 ] || ! in_repo_ok "$CF_RT_PLATFORM" || ! in_repo_ok "$CF_RT_SDK"; then
    log "building the SDK tree"
    build_tree "$CF_RT_WORK/sdk-root" "$SDK_PKGS"
    log "building the Platform tree"
    build_tree "$CF_RT_WORK/platform-root" "$PLATFORM_PKGS"
    make_runtime_dir "$CF_RT_WORK/sdk-root" "$CF_RT_WORK/rt-sdk" "$CF_RT_SDK"
    make_runtime_dir "$CF_RT_WORK/platform-root" "$CF_RT_WORK/rt-platform" "$CF_RT_PLATFORM"
    log "exporting to $REPO"
    # --files=files: build-export --runtime checks files/ but reads usr/ otherwise.
    for k in sdk platform; do
        flatpak build-export --runtime --files=files --disable-fsync -s "$STAMP" \
            "$REPO" "$CF_RT_WORK/rt-$k" "$CF_RT_BRANCH" | tail -n 1
    done
    ostree --repo="$REPO" prune --refs-only --depth=0 | tail -n 1
    rm -rf "$CF_RT_WORK/rt-sdk" "$CF_RT_WORK/rt-platform"
fi

log "installing from the local remote $CF_RT_REMOTE"
if flatpak remotes --system --columns=name | grep -qx "$CF_RT_REMOTE"; then
    flatpak remote-modify --system --no-gpg-verify --url="file://$REPO" "$CF_RT_REMOTE"
else
    flatpak remote-add --system --no-gpg-verify "$CF_RT_REMOTE" "file://$REPO"
fi
for id in "$CF_RT_PLATFORM" "$CF_RT_SDK"; do
    origin=$(flatpak info --system --show-origin "$id//$CF_RT_BRANCH" 2>/dev/null || true)
    if [ -n "$origin" ] && [ "$origin" != "$CF_RT_REMOTE" ]; then
        # "uninstall" refuses while an app uses the runtime; reinstall swaps it in place.
        flatpak install --system -y --noninteractive --reinstall "$CF_RT_REMOTE" "$id//$CF_RT_BRANCH"
    fi
done
flatpak install --system -y --noninteractive --or-update "$CF_RT_REMOTE" \
    "$CF_RT_PLATFORM//$CF_RT_BRANCH" "$CF_RT_SDK//$CF_RT_BRANCH"
installed_ok "$CF_RT_PLATFORM" && installed_ok "$CF_RT_SDK" || die "the installed commits do not carry the recipe stamp"
flatpak run --system --command=sh "$CF_RT_SDK//$CF_RT_BRANCH" -c 'qmake --version | tail -n 1 && g++ --version | head -n 1 && cmake --version | head -n 1'
# The SDK's "qmake" must be the Qt of its branch (6.4 has Qt 6's).
qt=$(flatpak run --system --command=qmake "$CF_RT_SDK//$CF_RT_BRANCH" -query QT_VERSION)
case "$qt" in
"${CF_RT_BRANCH%%.*}".*) ;;
*) die "qmake in $CF_RT_SDK//$CF_RT_BRANCH is Qt $qt's" ;;
esac

# The same runtime and SDK once more under an older branch whose commits carry an
# end-of-life note, for the tests of how end-of-life runtimes are shown. build-commit-from
# makes the new commits from the existing ones (no second export, about 1 s); they keep the
# recipe stamp in their subject, so eol_ok sees when they are out of date.
add_eol_branch() {
    local note="Branch $CF_RT_EOL_BRANCH is no longer supported: use $CF_RT_PLATFORM//$CF_RT_BRANCH instead"
    local id
    [ -n "$CF_RT_EOL_BRANCH" ] || return 0
    for id in "$CF_RT_PLATFORM" "$CF_RT_SDK"; do
        if ! ostree --repo="$REPO" show "runtime/$id/$ARCH/$CF_RT_EOL_BRANCH" 2>/dev/null | grep -qF "$STAMP"; then
            flatpak build-commit-from --disable-fsync --end-of-life="$note" \
                --src-ref="runtime/$id/$ARCH/$CF_RT_BRANCH" "$REPO" "runtime/$id/$ARCH/$CF_RT_EOL_BRANCH"
        fi
    done
    flatpak install --system -y --noninteractive --or-update "$CF_RT_REMOTE" \
        "$CF_RT_PLATFORM//$CF_RT_EOL_BRANCH" "$CF_RT_SDK//$CF_RT_EOL_BRANCH"
    eol_ok "$CF_RT_PLATFORM" && eol_ok "$CF_RT_SDK" || die "the $CF_RT_EOL_BRANCH branch is not installed with its end-of-life note"
}
add_eol_branch
log "done"
