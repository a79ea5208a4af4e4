# Sourced, not run: a private Xvfb display for the program, shared by the end-to-end test and
# scripts/screenshots.sh. Needs xvfb, x11-utils and xdotool (scripts/install-deps.sh --test).
#
#   start_xvfb LOG          starts an X server on a free display and exports DISPLAY
#   start_vandro DIR LOG PROGRAM [ARGS...]
#                           starts the program in folder DIR (where its note files go); sets $app
#   wait_for_window         prints the id of the program's window, or fails after 10 s
#   stop_xvfb_session       ends the program and the server; installed as the EXIT trap

start_xvfb() {
    local log=$1 number
    unset QT_QPA_PLATFORM  # the program is to use the real X11 platform
    # A display nobody uses: the first whose lock file is free.
    for number in $(shuf -i 90-899 -n 50); do
        [[ -e "/tmp/.X${number}-lock" ]] || break
    done
    Xvfb ":$number" -screen 0 1280x900x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$number"
    trap stop_xvfb_session EXIT
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "Xvfb did not start; see $log" >&2
    return 1
}

start_vandro() {
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && exec "$@") >"$log" 2>&1 &
    app=$!
}

wait_for_window() {
    local window
    for _ in $(seq 100); do
        window=$(xdotool search --name '^FmVandro$' 2>/dev/null | head -n 1 || true)
        if [[ -n "$window" ]]; then
            sleep 1  # let the first frame and the maximising settle
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    echo "the window did not appear" >&2
    return 1
}

stop_xvfb_session() {
    [[ -n "${app:-}" ]] && kill "$app" 2>/dev/null
    [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null
    return 0
}
