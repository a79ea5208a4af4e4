#!/usr/bin/env bash
# Makes the pictures of the README: the window running the queue scene, the open editor with
# its copy panel, and a vandro-sim picture of the queue with trails. Needs a build in build/
# and Xvfb, xdotool and imagemagick (scripts/install-deps.sh --test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/images
mkdir -p "$out"
scene=build/share/vandro/examples/queue.per

build/bin/vandro-sim run "$scene" --seed 1 --trails --png "$out/queue-trails.png"

display=":$((500 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cp ui/resources/buttons.txt "$work/"
(cd "$work" && exec "$OLDPWD/build/bin/vandro" "$OLDPWD/$scene") >/dev/null 2>&1 &
app=$!
for _ in $(seq 100); do
    window=$(xdotool search --name '^FmVandro$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
done
sleep 1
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
xdotool key ctrl+q
wait "$app" || true
echo "pictures in $out"
