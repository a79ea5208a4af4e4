#!/usr/bin/env bash
# Makes the pictures of the README: the window running the queue scene, the open editor with
# its copy panel, the loop inspector with its overlay on the queue's first follower, a
# vandro-sim picture and animated GIF of the queue with trails, the plot of a sweep and the
# Python tour's picture in docs/python.md. Needs a build in build/ and Xvfb, xdotool,
# imagemagick and matplotlib (scripts/install-deps.sh --test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/images
mkdir -p "$out"
scene=build/share/vandro/examples/queue.per

build/bin/vandro-sim run "$scene" --seed 1 --trails --png "$out/queue-trails.png"
build/bin/vandro-sim run "$scene" --seed 1 --trails --video "$out/queue-run.gif"
build/bin/vandro-sim sweep "$scene" --vary 'persons[1..15].SeekProxG=10:40:2' --seeds 20 \
  --frames 300 --plot "$out/sweep-follow-gap.png" --metric follow_gap -o - >/dev/null
# Debian's python3, which has the NumPy and matplotlib the module is built for.
PYTHONPATH=build/python /usr/bin/python3 python/examples/tour.py "$scene" "$out/python-tour.png"

source scripts/xvfb-session.sh
work=$(mktemp -d)
start_xvfb "$work/xvfb.log"
cp ui/resources/buttons.txt "$work/"
start_vandro "$work" /dev/null "$PWD/build/bin/vandro" "$PWD/$scene"
window=$(wait_for_window)
xdotool windowfocus --sync "$window"
xdotool key t r
sleep 6
import -window root "$out/window-running.png"

xdotool key e                             # EDIT PAR
sleep 0.5
xdotool mousemove 368 92 click 1          # SET UP COPY
sleep 0.3
xdotool mousemove 284 32 click 1          # ALL
sleep 0.5
import -window root "$out/editor-copy.png"

xdotool key e                             # END EDIT: the persons are back at their start
sleep 0.5
# The first follower starts at (-351, 116): on the 1280 by 883 arena of the screen (the status
# line takes the rest) that is pixel (259, 313). A click selects it for the inspector.
xdotool mousemove 259 313 click 1
xdotool key t l o r                       # trails off, LOOPS, the overlay, RUN
sleep 3.5
import -window root "$out/inspector-overlay.png"
xdotool key ctrl+q
wait "$app" || true
echo "pictures in $out"
rm -rf "$work"
