#!/usr/bin/env bash
# End-to-end: starts the program on a scene in a real X server, presses RUN, takes two
# screenshots a moment apart and checks that persons are drawn in their colours and move;
# then EXIT PROG must end the program with status 0.
# Usage: run_window_in_x.sh VANDRO SCENE.per OUT_FOLDER
set -euo pipefail
vandro=$1 scene=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/../../scripts/xvfb-session.sh"
start_xvfb "$out/xvfb.log"

# The note files go to a folder of the test's own.
work=$(mktemp -d)
start_vandro "$work" "$out/vandro.log" "$vandro" "$scene"
window=$(wait_for_window) || { cat "$out/vandro.log"; exit 1; }

count_colour() {  # pixels of one exact colour in a screenshot
    convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean*w*h]' info:
}

xdotool windowfocus --sync "$window"
xdotool key r
sleep 1
import -window root "$out/frame1.png"
sleep 0.5
import -window root "$out/frame2.png"

red=$(count_colour "$out/frame1.png" 'rgb(255,0,0)')
green=$(count_colour "$out/frame1.png" 'rgb(0,200,100)')
moved=$(compare -metric AE "$out/frame1.png" "$out/frame2.png" null: 2>&1 || true)
echo "red pixels: $red, green pixels: $green, pixels changed between frames: $moved"
awk -v r="$red" -v g="$green" -v m="$moved" 'BEGIN { exit !(r > 20 && g > 20 && m > 20) }' \
    || { echo "persons are not drawn in their colours, or did not move"; exit 1; }

xdotool windowfocus --sync "$window"
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "EXIT PROG did not end the program"; exit 1; fi
status=0
wait "$app" || status=$?
app=""
echo "exit status $status"
[[ $status -eq 0 ]]
