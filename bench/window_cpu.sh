#!/usr/bin/env bash
# Measures the window under Xvfb: the share of one core the process uses while idle (scene
# loaded, stopped) and while running with trails, each over a few seconds from the process's own
# CPU time (/proc/PID/stat, user + system), and the frame rate from a pacer's progress between
# two screenshots three seconds apart: frames are the world units it walked over the 3.75 it
# walks a frame.
# The scene is the 256-person crowd (bench/crowd_scene.py), whose pacer walks along the bottom
# of the arena in the start view; or, with SCENE=FILE (any scene file), that scene with a pacer
# and two markers 1000 units apart added below it (bench/paced_scene.py), which give the scale of
# the view the window fits the scene into.
# The process's CPU time counts in ticks of 10 ms, so the idle share, a fraction of a percent,
# is measured over a longer time.
# Usage: bench/window_cpu.sh [BUILD_FOLDER] [SECONDS] [IDLE_SECONDS]   (default: build, 5, 20)
# KEYS="t l r" bench/window_cpu.sh ... presses other keys to start the run (default "t r":
# trails on, RUN; "t l r" also opens the loop inspector, "t l o r" with its overlay).
# SCENE=build/share/vandro/examples/plaza.vsc bench/window_cpu.sh   measures the plaza.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-5}
idle_seconds=${3:-20}
work=$(mktemp -d)
source scripts/xvfb-session.sh
start_xvfb "$work/xvfb.log"
if [[ -n "${SCENE:-}" ]]; then
    "$build/bin/vandro-sim" dump "$SCENE" -o "$work/scene.json"
    python3 bench/paced_scene.py "$work/scene.json" "$work/rows.txt" >"$work/paced.json"
    "$build/bin/vandro-sim" convert "$work/paced.json" "$work/scene.vsc"
    scene=$work/scene.vsc
else
    python3 bench/crowd_scene.py >"$work/crowd.json"
    "$build/bin/vandro-sim" build "$work/crowd.json" -o "$work/crowd.per"
    scene=$work/crowd.per
fi
start_vandro "$work" "$work/vandro.log" "$PWD/$build/bin/vandro" "$scene"
window=$(wait_for_window)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
share_over() {  # percent of one core used during the next $1 seconds
    local before after
    before=$(cpu_ticks)
    sleep "$1"
    after=$(cpu_ticks)
    awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$1" \
        'BEGIN { printf "%.2f", 100 * d / hz / s }'
}
read -r width height < <(xdotool getwindowgeometry "$window" |
    awk '/Geometry/ {split($2, g, "x"); print g[1], g[2]}')
# Pixels of one colour in a part of a picture, as an image of white on black.
only() {  # PICTURE COLOUR WIDTH HEIGHT X Y
    local mark='rgb(1,2,3)'  # a colour no picture holds, so that black and white can be asked for
    convert "$1" -crop "$3x$4+$5+$6" +repage -fill "$mark" -opaque "$2" -fill black +opaque "$mark" \
        -fill white -opaque "$mark" miff:-
}
# The box around the white of such an image, as "left top right bottom", each one past the
# last pixel on the right and below; framed in black first, so that trim takes off black only.
white_box() {
    convert - -bordercolor black -border 1 -trim \
        -format '%[fx:page.x-1] %[fx:page.y-1] %[fx:page.x-1+w] %[fx:page.y-1+h]' info: 2>/dev/null
}
arena_height() {  # the arena's rows: white down its right edge, above the timeline and status
    only "$1" 'rgb(255,255,255)' 1 "$height" $((width - 2)) 0 | white_box | cut -d' ' -f4
}
lowest() {  # the row below the lowest pixel of a colour in the arena, left of x = 80 + WIDTH
    only "$1" "$2" "$3" "$(arena_height "$1")" 80 0 | white_box | cut -d' ' -f4
}
rightmost() {  # the column after the rightmost pixel of a colour in a band 20 rows high
    echo $((80 + $(only "$1" "$2" "$3" 20 80 "$4" | white_box | cut -d' ' -f3)))
}
leftmost() {  # the first column of a colour in a band 20 rows high, from x onward
    echo $(($4 + $(only "$1" "$2" $((width - $4)) 20 "$4" "$3" | white_box | cut -d' ' -f1)))
}

sleep 1
echo "idle: $(share_over "$idle_seconds")% of a core"
xdotool windowfocus --sync "$window"
read -r -a keys <<<"${KEYS:-t r}"
xdotool key "${keys[@]}"
# The screen is grabbed at the start of `import`; writing the picture takes the rest.
sleep 0.5
t0=$(date +%s.%N); import -window root "$work/a.png"
sleep 3
t1=$(date +%s.%N); import -window root "$work/b.png"

if [[ -n "${SCENE:-}" ]]; then
    # The markers are the lowest black; the pacer walks on its own row above them, drawn black.
    read -r pacer_row marker_row <"$work/rows.txt"
    marker_band=$(($(lowest "$work/a.png" 'rgb(0,0,0)' $((width - 80))) - 18))
    left=$(leftmost "$work/a.png" 'rgb(0,0,0)' "$marker_band" 80)
    right=$(leftmost "$work/a.png" 'rgb(0,0,0)' "$marker_band" $((left + 20)))
    scale=$(awk -v l="$left" -v r="$right" 'BEGIN { print (r - l) / 1000 }')
    band=$(awk -v m="$marker_band" -v s="$scale" -v p="$pacer_row" -v k="$marker_row" \
        'BEGIN { printf "%d", m - (p - k) * s }')
    xa=$(rightmost "$work/a.png" 'rgb(0,0,0)' $((width - 80)) "$band")
    xb=$(rightmost "$work/b.png" 'rgb(0,0,0)' $((width - 80)) "$band")
else
    # The crowd's pacer is the lowest red left of the destination markers, 1 pixel a unit or so.
    band=$(($(lowest "$work/a.png" 'rgb(255,0,0)' 1100) - 18))
    xa=$(rightmost "$work/a.png" 'rgb(255,0,0)' 1100 "$band")
    xb=$(rightmost "$work/b.png" 'rgb(255,0,0)' 1100 "$band")
    scale=$(awk -v w="$width" 'BEGIN { print (w - 80) / 1000 }')
fi
awk -v a="$xa" -v b="$xb" -v t0="$t0" -v t1="$t1" -v scale="$scale" 'BEGIN {
    units = (b - a) / scale
    printf "frames per second: %.1f (the pacer walked %.0f world units in %.2f s)\n",
           units / 3.75 / (t1 - t0), units, t1 - t0 }'
echo "running, trails on: $(share_over "$seconds")% of a core"
xdotool key ctrl+q
wait "$app" || true
app=""
rm -rf "$work"
