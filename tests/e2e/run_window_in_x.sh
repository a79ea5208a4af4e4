#!/usr/bin/env bash
# End-to-end, in a real X server:
# 1. starts the program on a scene, presses RUN's key without a click, takes two screenshots a
#    moment apart and checks that persons are drawn in their colours and move; then EXIT PROG
#    must end the program with status 0;
# 2. starts it on the crossing scene, opens the editor, drags person 12 with the mouse, saves
#    the scene through the save dialog and checks that the file differs from the scene only in
#    that person's start and place, now whole units where the person was dropped.
# Usage: run_window_in_x.sh VANDRO SCENE.per CROSSING.per OUT_FOLDER
set -euo pipefail
vandro=$1 scene=$2 crossing=$3 out=$4
mkdir -p "$out"
source "$(dirname "$0")/../../scripts/xvfb-session.sh"
start_xvfb "$out/xvfb.log"

count_colour() {  # pixels of one exact colour in a screenshot
    convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean*w*h]' info:
}

exit_program() {  # EXIT PROG by its key; the program must end with status 0
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+q
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then echo "EXIT PROG did not end the program"; exit 1; fi
    local status=0
    wait "$app" || status=$?
    app=""
    echo "exit status $status"
    [[ $status -eq 0 ]]
}

# 1. The note files go to a folder of the test's own.
work=$(mktemp -d)
start_vandro "$work" "$out/vandro.log" "$vandro" "$scene"
window=$(wait_for_window) || { cat "$out/vandro.log"; exit 1; }

# No click and no focus asked for: the window takes the keys when it is shown.
sleep 0.5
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
exit_program

# 2. Person 12 of the crossing scene starts at (440, 20), right of the editor; on the 1280 by
# 900 screen it lies near pixel (1208, 419). The open editor shows it where it stands, in red.
work=$(mktemp -d)
start_vandro "$work" "$out/vandro-drag.log" "$vandro" "$crossing"
window=$(wait_for_window) || { cat "$out/vandro-drag.log"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool key e
sleep 0.5
import -window root "$out/editor.png"
read -r w h left top < <(convert "$out/editor.png" -crop 36x40+1190+400 +repage \
    -fill black +opaque 'rgb(255,0,0)' -trim -format '%w %h %X %Y\n' info:)
x=$((1190 + ${left#+} + w / 2)) y=$((400 + ${top#+} + h / 2))
echo "person 12 drawn at ($x, $y)"
[[ $w -ge 10 && $w -le 14 ]] || { echo "no person drawn where person 12 stands"; exit 1; }

# Dragged 200 pixels left and 60 down, in steps, as a hand moves.
xdotool mousemove "$x" "$y" mousedown 1
for step in $(seq 10); do
    xdotool mousemove $((x - 20 * step)) $((y + 6 * step))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.3
import -window root "$out/dragged.png"

saved=$work/dragged.per
xdotool key ctrl+s
dialog=""
for _ in $(seq 50); do
    dialog=$(xdotool search --name '^Save As$' 2>/dev/null | head -n 1 || true)
    [[ -n "$dialog" ]] && break
    sleep 0.1
done
[[ -n "$dialog" ]] || { echo "the save dialog did not appear"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type -- "$saved"
xdotool key Return
for _ in $(seq 50); do [[ -s "$saved" ]] && break; sleep 0.1; done
[[ -s "$saved" ]] || { echo "the scene was not saved"; exit 1; }
sleep 0.3
exit_program

# Record 12 is bytes 1920 to 2079: InitX and InitY at 0 to 7, PosX and PosY at 148 to 155.
changed=$(cmp -l "$crossing" "$saved" | awk '{ print $1 - 1 }' || true)
echo "bytes changed: $(echo $changed)"
[[ -n "$changed" ]] || { echo "the saved scene is the scene as loaded"; exit 1; }
for offset in $changed; do
    if ! (( (offset >= 1920 && offset < 1928) || (offset >= 2068 && offset < 2076) )); then
        echo "byte $offset changed, outside person 12's start and place"; exit 1
    fi
done
read -r initX initY < <(od -An -t f4 -j 1920 -N 8 "$saved")
read -r posX posY < <(od -An -t f4 -j 2068 -N 8 "$saved")
echo "person 12 saved at start ($initX, $initY), place ($posX, $posY)"
# 200 pixels at 1.2 pixels a unit is 167 units; 60 pixels at about 1.1 is about 54.
awk -v x="$initX" -v y="$initY" -v px="$posX" -v py="$posY" 'BEGIN {
    exit !(x == int(x) && y == int(y) && x >= 265 && x <= 281 && y >= -40 && y <= -28 &&
           px == x && py == y) }' \
    || { echo "person 12 is not at whole units where it was dropped"; exit 1; }
