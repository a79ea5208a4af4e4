#!/usr/bin/env bash
# Measures the window with the 256-person crowd (bench/crowd_scene.py) under Xvfb: the share of
# one core the process uses while idle (scene loaded, stopped) and while running with trails,
# each over a few seconds from the process's own CPU time (/proc/PID/stat, user + system), and
# the frame rate from the pacer's progress between two screenshots one second apart.
# The process's CPU time counts in ticks of 10 ms, so the idle share, a fraction of a percent,
# is measured over a longer time.
# Usage: bench/window_cpu.sh [BUILD_FOLDER] [SECONDS] [IDLE_SECONDS]   (default: build, 5, 20)
# KEYS="t l r" bench/window_cpu.sh ... presses other keys to start the run (default "t r":
# trails on, RUN; "t l r" also opens the loop inspector, "t l o r" with its overlay).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-5}
idle_seconds=${3:-20}
work=$(mktemp -d)
source scripts/xvfb-session.sh
start_xvfb "$work/xvfb.log"
python3 bench/crowd_scene.py >"$work/crowd.json"
"$build/bin/vandro-sim" build "$work/crowd.json" -o "$work/crowd.per"
start_vandro "$work" "$work/vandro.log" "$PWD/$build/bin/vandro" "$work/crowd.per"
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
pacer_x() {  # the rightmost red pixel in the bottom band of the arena, where only the pacer
    # walks; the band stops short of the pacer's destination marker at the right end
    convert "$1" -crop 1100x20+80+$2 +repage -fill black +opaque 'rgb(255,0,0)' \
        -fill white -opaque 'rgb(255,0,0)' -trim -format '%[fx:page.x+w]' info: 2>/dev/null
}

sleep 1
echo "idle: $(share_over "$idle_seconds")% of a core"
xdotool windowfocus --sync "$window"
read -r -a keys <<<"${KEYS:-t r}"
xdotool key "${keys[@]}"

# The pacer's row, world y = -390, is the lowest red on the screen left of the destination
# markers: found in the first picture, so that whatever lies under the arena (the status line,
# the timeline) leaves it where it is. The pacer walks at full speed for the first six seconds,
# before it nears its destination.
read -r width height < <(xdotool getwindowgeometry "$window" |
    awk '/Geometry/ {split($2, g, "x"); print g[1], g[2]}')
lowest_red() {
    convert "$1" -crop 1100x${height}+80+0 +repage -fill black +opaque 'rgb(255,0,0)' \
        -fill white -opaque 'rgb(255,0,0)' -trim -format '%[fx:page.y+h]' info: 2>/dev/null
}
# The screen is grabbed at the start of `import`; writing the picture takes the rest.
sleep 0.5
t0=$(date +%s.%N); import -window root "$work/a.png"
sleep 3
t1=$(date +%s.%N); import -window root "$work/b.png"
band=$(($(lowest_red "$work/a.png") - 18))
xa=$(pacer_x "$work/a.png" "$band"); xb=$(pacer_x "$work/b.png" "$band")
awk -v a="$xa" -v b="$xb" -v t0="$t0" -v t1="$t1" -v w="$width" 'BEGIN {
    scale = (w - 80) / 1000; units = (b - a) / scale
    printf "frames per second: %.1f (the pacer walked %.0f world units in %.2f s)\n",
           units / 3.75 / (t1 - t0), units, t1 - t0 }'
echo "running, trails on: $(share_over "$seconds")% of a core"
xdotool key ctrl+q
wait "$app" || true
app=""
rm -rf "$work"
