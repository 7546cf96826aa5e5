#!/usr/bin/env bash
# Renders the PNG icons from their SVG sources in icons/. The PNGs are committed, so the
# build does not need this script; run it again after changing an SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

icons=$(cd "$(dirname "$0")/../icons" && pwd)
command -v rsvg-convert >/dev/null 2>&1 || {
    echo "make-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
}

render() { # <svg> <png> <size>
    rsvg-convert --width "$3" --height "$3" --keep-aspect-ratio --format png \
        --output "$icons/$2" "$icons/$1"
}

render crateforge.svg Crateforge.png 256
render information.svg information.png 48
echo "make-icons: wrote $icons/Crateforge.png and $icons/information.png"
