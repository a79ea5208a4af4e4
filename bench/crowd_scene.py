#!/usr/bin/env python3
"""Writes the scene JSON of a 256-person crowd for measuring the window and the runner:
two groups of 64 walkers crossing the arena, 96 followers in chains of twelve behind them,
31 obstacles and one pacer: person 255 walks alone along the bottom of the arena at 3.75 world
units a frame, so that its progress between two screenshots tells the frame rate. Build it with: vandro-sim build crowd.json -o crowd.per"""
import json
import sys

persons = []


def walker(index, x, y, heading, dest_x, dest_y):
    return {"index": index, "InitX": x, "InitY": y, "InitDir": heading,
            "AvoidProxR": 100, "AvoidProxG": 60, "AvoidDirR": 100, "AvoidDirG": 25,
            "DestProxR": 250, "DestProxG": 15, "DestDirR": 0, "DestDirG": 100,
            "SeekMode": 1, "Activity": 1, "DestX": dest_x, "DestY": dest_y,
            "PosX": x, "PosY": y, "Heading": heading}


for k in range(64):  # left to right, and right to left, in 8 rows of 8
    row, col = divmod(k, 8)
    persons.append(walker(k, -480 + 12 * col, -200 + 50 * row, 0.0, 480, 200 - 50 * row))
    persons.append(walker(64 + k, 480 - 12 * col, -180 + 50 * row, 3.1415927, -480,
                          180 - 50 * row))
for chain in range(8):  # eight chains of twelve followers behind walkers 0, 8, ..., 56
    for link in range(12):
        index = 128 + 12 * chain + link
        leader = 8 * chain if link == 0 else index - 1
        p = walker(index, -495 + 2 * link, -205 + 50 * chain - 3 * link, 0.0, 0, 0)
        p.update({"SeekMode": 2, "SeekPerNum": leader, "DestProxR": 0, "DestProxG": 0,
                  "DestDirG": 0, "SeekProxR": 255, "SeekProxG": 18, "SeekDirG": 100,
                  "AvoidProxR": 200, "AvoidProxG": 20, "AvoidDirR": 200, "AvoidDirG": 5})
        persons.append(p)
for k in range(31):  # obstacles, scattered at every scene set-up
    persons.append({"index": 224 + k, "Activity": 0})
persons.append(walker(255, -490, -390, 0.0, 495, -390))  # the pacer, far from everybody

json.dump({"description": "256 persons: two crossing groups, eight queues, 31 obstacles and a pacer.",
           "persons": persons}, sys.stdout, indent=None)
sys.stdout.write("\n")
