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

# cmake_generator BUILD_DIR: prints the generator option for a build directory that CMake has
# not configured yet: Ninja when it is installed (it schedules the moc, uic and compile steps
# of every target together, where make goes target by target), else nothing (CMake's
# default). A configured directory keeps the generator it has.
cmake_generator() {
    if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
        echo "-GNinja"
    fi
}
