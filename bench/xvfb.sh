# Sourced by the benchmark scripts that need a display: start_xvfb starts a private X server
# (Xvfb picks a free display number itself) and exports DISPLAY; it stops when the script exits.
start_xvfb() {
    local fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/bench-xvfb.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number
    read -r number <"$fifo"
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$number QT_QPA_PLATFORM=xcb
    # Qt wants a private runtime directory; one for the run keeps its warning out of the figures.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-runtime.XXXXXX")
        export XDG_RUNTIME_DIR
        xvfb_runtime_dir=$XDG_RUNTIME_DIR
    fi
}
stop_xvfb() {
    [ -z "${xvfb_pid:-}" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
    [ -z "${xvfb_runtime_dir:-}" ] || rm -rf "$xvfb_runtime_dir"
}
