#!/usr/bin/env bash
# The reference build of bench/build.sh: the two commands the builder runs, from the manifest
# in DIR, with DIR as the working directory.
#
#   bench/twocommands.sh DIR APP_ID
set -euo pipefail
cd "$1"
/usr/bin/flatpak-builder --force-clean --ccache --repo "$1/repo" "$1/build" "$1/manifest.json"
/usr/bin/flatpak build-bundle "$1/repo" "$1/sampleapp" "$2"
