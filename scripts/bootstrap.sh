#!/usr/bin/env bash
# Installs the Debian packages Crateforge needs (only the missing ones), then configures
# and builds the project. Used by run.sh and test.sh; safe to run again at any time.
#
#   scripts/bootstrap.sh [BUILD_DIR] [extra cmake arguments...]
#   CF_BUILD_TARGET=crateforge scripts/bootstrap.sh    builds that target only
#   CF_PACKAGES=run scripts/bootstrap.sh               installs only what building and
#                                                      running the wizard needs
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build=${1:-$top/build}
shift || true

packages=(
    # building
    cmake ninja-build g++ gcc make pkgconf qtbase5-dev qtbase5-dev-tools qt5-qmake libssl-dev
    # what the wizard drives
    flatpak flatpak-builder bubblewrap ostree fuse3 tar bzip2 xz-utils binutils git
    # signing the package: the user's keys, listed and exported
    gnupg
    # the self-installing executable: its message windows, the small C library it is linked
    # with statically so that it starts on any x86-64 Linux
    x11-utils libx11-dev musl-tools
)
if [ "${CF_PACKAGES:-all}" != run ]; then
    packages+=(
        # tests: a real X server, desktop-file checks, the local test runtime, benchmarks
        xvfb xauth fonts-dejavu-core fonts-freefont-ttf librsvg2-bin desktop-file-utils appstream mmdebstrap makeself
        openssl
        # the second (Release) build of scripts/release-build.sh reuses its objects
        ccache
        imagemagick time clang clang-tidy clang-format libclang-rt-14-dev
        # reading the wizard's accessibility tree: a session bus, the AT-SPI bus and a reader
        dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
        # holds the installer stub in place for its signal tests
        strace
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

generator=$(cmake_generator "$build")
cmake -S "$top" -B "$build" ${generator:+"$generator"} "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${CF_BUILD_TARGET:+--target "$CF_BUILD_TARGET"}
