#!/usr/bin/env bash
# Installs what building and running the wizard needs (only what is missing), builds
# Crateforge and starts the wizard.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
CF_PACKAGES=run CF_BUILD_TARGET=crateforge "$top/scripts/bootstrap.sh" "$top/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
crateforge: there is no display to show the wizard on (neither DISPLAY nor WAYLAND_DISPLAY
is set). Run it from a desktop session, or on a virtual X server:

    xvfb-run -a scripts/run.sh
MSG
    exit 1
fi
exec "$top/build/app/crateforge" "$@"
