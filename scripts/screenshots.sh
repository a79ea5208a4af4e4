#!/usr/bin/env bash
# Makes the pictures of the README: the window running the queue scene, the open editor with
# its copy panel, the loop inspector with its overlay on the queue's first follower, a person
# dragged in the arena, the plaza of 20,000 persons, the queue that the README's recipe builds,
# walls, an exit and a source drawn with the drawing tool,
# a vandro-sim picture and animated GIF of the queue with trails, the crossing coloured by
# crowding, the examples with walls, exits and sources (examples/README.md), the plot of a
# sweep, the fundamental diagram of the periodic corridor at four densities and the Python tour's picture in
# docs/python.md. Needs a build in build/ and Xvfb, xdotool, imagemagick and
# matplotlib (scripts/install-deps.sh --test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/images
mkdir -p "$out"
scene=build/share/vandro/examples/queue.per

build/bin/vandro-sim run "$scene" --seed 1 --trails --png "$out/queue-trails.png"
build/bin/vandro-sim run "$scene" --seed 1 --trails --video "$out/queue-run.gif"
build/bin/vandro-sim run build/share/vandro/examples/crossing.per --seed 1 --frames 110 --trails \
  --png "$out/crossing-crowding.png" --colour-by crowding --colour-range run
build/bin/vandro-sim run build/share/vandro/examples/counterflow-corridor.vsc --seed 1 \
  --frames 1000 --trails --colour-by heading --png "$out/example-counterflow-corridor.png"
build/bin/vandro-sim run build/share/vandro/examples/bottleneck.vsc --seed 1 --frames 450 \
  --png "$out/example-bottleneck.png"
for example in t-junction source-exit-corridor; do
  build/bin/vandro-sim run "build/share/vandro/examples/$example.vsc" --seed 1 --frames 600 --trails \
    --png "$out/example-$example.png"
done
build/bin/vandro-sim sweep "$scene" --vary 'persons[1..15].SeekProxG=10:40:2' --seeds 20 \
  --frames 300 --plot "$out/sweep-follow-gap.png" --metric follow_gap -o - >/dev/null
# The periodic corridor at four densities, as the README makes it.
corridors=$(mktemp -d)
for n in 100 200 300 400; do
  python3 - "$n" "$corridors" <<'EOF'
import json, sys
n = int(sys.argv[1])
scene = json.load(open("examples/counterflow-corridor.json"))
scene["count"] = 2 * n
scene["groups"][0]["count"] = scene["groups"][1]["count"] = n
scene["groups"][1]["first"] = n
json.dump(scene, open(f"{sys.argv[2]}/corridor-{2 * n}.json", "w"))
EOF
done
(cd "$corridors" && "$OLDPWD/build/bin/vandro-sim" measure corridor-200.json corridor-400.json \
  corridor-600.json corridor-800.json --frames 1200 --seed 1 --steady 600:1200 \
  --fundamental-diagram "$OLDPWD/$out/fundamental-diagram.png")
rm -r "$corridors"
# Debian's python3, which has the NumPy and matplotlib the module is built for.
PYTHONPATH=build/python /usr/bin/python3 python/examples/tour.py "$scene" "$out/python-tour.png"

source scripts/xvfb-session.sh
work=$(mktemp -d)
start_xvfb "$work/xvfb.log"
cp ui/resources/buttons.txt "$work/"
: >"$work/Editing.txt"  # both note files there: the status line names no folder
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

# A drag: person 12 of the crossing scene, at pixel (1208, 419), taken 200 pixels left and 60
# down; the picture is taken with the button still held, the way drawn over it in grey.
start_vandro "$work" /dev/null "$PWD/build/bin/vandro" "$PWD/build/share/vandro/examples/crossing.per"
window=$(wait_for_window)
xdotool windowfocus --sync "$window"
xdotool key e
sleep 0.5
xdotool mousemove 1208 419 mousedown 1
for step in $(seq 10); do xdotool mousemove $((1208 - 20 * step)) $((419 + 6 * step)); sleep 0.05; done
sleep 0.3
import -window root "$work/drag.png"
xdotool mouseup 1
convert "$work/drag.png" -stroke 'rgb(110,110,110)' -strokewidth 2 -fill none \
    -draw "line 1198,422 1020,475" -fill 'rgb(110,110,110)' \
    -draw "polygon 1020,475 1033,465 1036,477" "$out/editor-drag.png"
xdotool key ctrl+q
wait "$app" || true

# The plaza of 20,000 persons, fitted whole as the window opens it, 16 seconds after RUN: the
# four crowds meet in the middle.
start_vandro "$work" /dev/null "$PWD/build/bin/vandro" "$PWD/build/share/vandro/examples/plaza.vsc"
window=$(wait_for_window)
xdotool windowfocus --sync "$window"
xdotool key r
sleep 16
import -window root "$out/window-plaza.png"
xdotool key ctrl+q
wait "$app" || true

# The README's queue recipe, followed with the mouse: the open dialog cancelled, person 1 made
# the first follower, copied over persons 1 to 20; then trails, RUN, and 20 seconds.
start_vandro "$work" /dev/null "$PWD/build/bin/vandro"
window=$(wait_for_window)
xdotool mousemove 890 592 click 1                     # Cancel in the open dialog
sleep 0.5
xdotool windowfocus --sync "$window"
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.1; }
type_into() { xdotool mousemove "$1" "$2" click 1 key ctrl+a type -- "$3"; sleep 0.1; }
click 40 12                                           # EDIT PAR
type_into 164 19 1                                    # PERSON
click 265 461; click 265 461                          # Active/Inact... up twice: Active
click 264 413; click 264 413                          # Seek Pers/Dest. up twice: Person
type_into 228 59 -150                                 # InitX
type_into 228 83 150                                  # InitY
type_into 228 131 200                                 # AvoidProx.r
type_into 228 155 5                                   # AvoidProx.g
type_into 228 179 200                                 # AvoidDir.r
type_into 228 203 1                                   # AvoidDir.g
type_into 228 227 255                                 # SeekProx.r
type_into 228 251 18                                  # SeekProx.g
type_into 228 299 100                                 # SeekDir.g
click 284 32                                          # ALL
click 368 92                                          # SET UP COPY
click 320 152                                         # Sequence Pers
click 320 128                                         # Random Position
type_into 372 179 1                                   # FIRST
type_into 372 211 20                                  # LAST
click 368 92                                          # EXEC COPY
click 40 12                                           # END EDIT
click 40 220                                          # Trails On
click 40 124                                          # RUN
xdotool mousemove 700 890
sleep 20
import -window root "$out/queue-recipe.png"
xdotool key ctrl+q
wait "$app" || true
# The drawing tool over the queue scene: a wall clicked point by point and one dragged, a source
# and an exit, the first wall selected; the picture is taken while a third wall is being dragged.
start_vandro "$work" /dev/null "$PWD/build/bin/vandro" "$PWD/$scene"
window=$(wait_for_window)
xdotool windowfocus --sync "$window"
drag() {  # from x y to x y, in ten moves, the button let go unless $5 is "hold"
    xdotool mousemove "$1" "$2" mousedown 1
    for step in $(seq 10); do
        xdotool mousemove $(($1 + ($3 - $1) * step / 10)) $(($2 + ($4 - $2) * step / 10))
        sleep 0.03
    done
    [[ "${5:-}" == hold ]] || xdotool mouseup 1
    sleep 0.2
}
xdotool key w                                         # DRAW: walls
sleep 0.3
click 420 360; click 1000 360; click 1000 560         # a wall point by point...
xdotool key Return                                    # ...ended
drag 1000 700 1000 840                                # a wall dragged
xdotool key w                                         # exits
drag 1040 580 1120 680
xdotool key w                                         # sources
drag 110 380 170 520
xdotool key w w                                       # off, and walls again
click 700 360                                         # selects the first wall
drag 420 840 800 840 hold                             # a third wall, still being dragged
import -window root "$out/drawing-walls.png"
xdotool mouseup 1
xdotool key ctrl+q
wait "$app" || true
echo "pictures in $out"
rm -rf "$work"
