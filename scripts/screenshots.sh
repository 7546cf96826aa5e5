#!/usr/bin/env bash
# Takes a picture of every wizard page and of the About window on a private X server and saves
# them as PNG files (by default into docs/, where the README shows them).
#
#   scripts/screenshots.sh [OUTPUT_DIR]
#
# The sample project is made where a user keeps one, ~/src/notepad (and its build path
# ~/src/notepad-package), and removed afterwards; the run stops if either exists already.
#
# Builds what it needs in $CF_BUILD_DIR (default: build/), setting the project up first when
# that folder is not configured yet. Needs Xvfb (Debian package xvfb); the program starts its own
# private X server.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${CF_BUILD_DIR:-$top/build}
out=${1:-$top/docs}

if [ ! -f "$build/CMakeCache.txt" ]; then
    "$top/scripts/bootstrap.sh" "$build"
fi
if grep -q '^CRATEFORGE_BUILD_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
    echo "screenshots: $build is configured without tests; the screenshot program is built" \
        "with them (cmake -DCRATEFORGE_BUILD_TESTS=ON $build)" >&2
    exit 1
fi
cmake --build "$build" --target cf_screenshots -j"$(nproc)"

command -v Xvfb >/dev/null 2>&1 || {
    echo "screenshots: Xvfb is missing (apt-get install xvfb)" >&2
    exit 1
}
mkdir -p "$out"
# A fixed language and no scaling whatever the calling desktop uses, so that the pictures do
# not depend on who takes them.
env -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
    -u QT_AUTO_SCREEN_SCALE_FACTOR LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    "$build/tests/desktop/cf_screenshots" "$out" "$HOME/src"
