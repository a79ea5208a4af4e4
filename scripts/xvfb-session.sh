# Sourced, not run: a private Xvfb display for the program, shared by the end-to-end test and
# scripts/screenshots.sh. Needs xvfb, x11-utils and xdotool (scripts/install-deps.sh --test).
#
#   start_xvfb LOG          starts an X server on a display of its own and exports DISPLAY
#   start_vandro DIR LOG PROGRAM [ARGS...]
#                           starts the program in folder DIR (where its note files go); sets $app
#   wait_for_window         prints the id of the program's window, or fails after 10 s
#   stop_xvfb_session       ends the program and the server; installed as the EXIT trap

start_xvfb() {
    local log=$1 number_file number=""
    unset QT_QPA_PLATFORM  # the program is to use the real X11 platform
    # Xvfb picks a free display itself and writes its number once it accepts clients, so two
    # sessions started at once never share a display.
    number_file=$(mktemp)
    Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp >"$number_file" 2>"$log" &
    xvfb_pid=$!
    trap stop_xvfb_session EXIT
    for _ in $(seq 100); do
        number=$(head -n 1 "$number_file")
        [[ -n "$number" ]] && break
        sleep 0.1
    done
    rm -f "$number_file"
    if [[ -z "$number" ]]; then
        echo "Xvfb did not start; see $log" >&2
        return 1
    fi
    export DISPLAY=":$number"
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
    # Each kill may find its process gone (the program quit by its own key); under set -e a
    # failed kill would end the trap before the server is stopped.
    if [[ -n "${app:-}" ]]; then kill "$app" 2>/dev/null || true; fi
    if [[ -n "${xvfb_pid:-}" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    return 0
}
