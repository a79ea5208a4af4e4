#!/usr/bin/env python3
"""Adds to a scene, as vandro-sim dump writes it, what bench/window_cpu.sh measures the frame rate
by in any view: a pacer that walks alone at 3.75 world units a frame along a row below the scene,
and two markers that stand still 1000 units apart below it, which give the picture's scale. All
three seek nothing, so they are drawn black and add no destination to the window's fit; the pacer
walks by its destination loops all the same, toward a point far off to the right. The rows, in
world units, go to the file named second.
Usage: paced_scene.py IN.json ROWS.txt > OUT.json"""
import json
import sys

scene = json.load(open(sys.argv[1]))
used = [p for p in scene["persons"] if p.get("Activity", 0) != -1]
xs = [p["InitX"] for p in used] + [p["DestX"] for p in used if p.get("SeekMode") == 1]
ys = [p["InitY"] for p in used] + [p["DestY"] for p in used if p.get("SeekMode") == 1]
left, bottom, height = min(xs), min(ys), max(ys) - min(ys)
# Far enough below the crowd that no one comes within any avoidance range of them.
pacer_row = bottom - max(0.06 * height, 100)
marker_row = pacer_row - max(0.06 * height, 100)
walker = {"AvoidProxR": 100, "AvoidProxG": 0, "DestProxR": 250, "DestProxG": 15,
          "DestDirG": 100, "SeekMode": 0, "Activity": 1}
count = scene.get("count", len(scene["persons"]))
scene["persons"] += [
    dict(walker, index=count, InitX=left, InitY=pacer_row, DestX=left + 1e6, DestY=pacer_row),
    dict(index=count + 1, InitX=left, InitY=marker_row, SeekMode=0, Activity=1),
    dict(index=count + 2, InitX=left + 1000, InitY=marker_row, SeekMode=0, Activity=1),
]
scene["count"] = count + 3
json.dump(scene, sys.stdout)
with open(sys.argv[2], "w") as rows:
    rows.write(f"{pacer_row} {marker_row}\n")
