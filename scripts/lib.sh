# What the scripts share; sourced by them (". scripts/lib.sh"), never run.
# Sets top to the source tree.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# as_root COMMAND...: runs the command as root: directly when the script runs as root,
# otherwise through sudo; without sudo, says what needed root and stops.
as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "$(basename "$0"): this needs root, and sudo is not installed: $*" >&2
        exit 1
    fi
}
