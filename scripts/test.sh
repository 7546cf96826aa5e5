#!/usr/bin/env bash
# Installs what is missing, builds Crateforge, makes the local flatpak test runtime and
# runs the whole test suite with ctest.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${CF_BUILD_DIR:-$top/build}
"$top/scripts/bootstrap.sh" "$build"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
# The end-to-end tests build real bundles against this runtime (about 5 min the first time).
as_root "$top/scripts/make-test-runtime.sh"

cd "$build"
ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
