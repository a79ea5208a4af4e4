#!/usr/bin/env python3
"""The bottleneck's flow against its door's width: the room of examples/bottleneck.json with its
door made 20, 40, 60 and 80 units wide, each run over 5 seeds by vandro-sim measure, which
counts the walkers crossing the measurement line across the doorway.

    python3 scripts/bottleneck-study.py [--sim build/bin/vandro-sim] [--plot flow.png] \
        [--csv runs.csv] [--jobs 4]

The flow of a run is that of the steady discharge: the walkers from the 21st through the door
to the 180th of 200 (the middle 80 %, leaving out the first, who find the door free, and the
last stragglers), over the time between their passages, in persons a second at the scene's 30
frames a second. A walker's passage is its first crossing of the line towards the exit. Prints
the table (Markdown) on standard output; --plot draws the flows against the width with
matplotlib, --csv writes every run's row. Exits with status 1 when the mean flow does not grow
with the width. Run it from the top of a built tree.
"""

import argparse
import concurrent.futures
import copy
import csv
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile

WIDTHS = [20, 40, 60, 80]
SEEDS = [1, 2, 3, 4, 5]
FRAMES = 4500  # 150 s: the narrowest door needs about 115 s for the whole room
METRES_PER_UNIT = 0.04  # the scene's scale, the default


def with_door(scene, width):
    """The scene with its door `width` units wide: the room's wall starts and ends at the door's
    jambs, (0, width / 2) and (0, -width / 2)."""
    scene = copy.deepcopy(scene)
    points = scene["walls"][0]["points"]
    points[0] = [0, width / 2]
    points[-1] = [0, -width / 2]
    scene["description"] = f"examples/bottleneck.json with a door {width} units wide"
    return scene


def passages(crossings_csv):
    """Each walker's first crossing of the line in its direction, in seconds, in order."""
    first = {}
    with open(crossings_csv, newline="") as f:
        for row in csv.DictReader(f):
            if row["direction"] == "1":
                person = int(row["person"])
                first.setdefault(person, float(row["time_s"]))
    return sorted(first.values())


def steady_flow(times):
    """Persons a second between the passages of the middle 80 % of the walkers."""
    n = len(times)
    a, b = n // 10, n - n // 10 - 1
    if b <= a or times[b] <= times[a]:
        return float("nan")
    return (b - a) / (times[b] - times[a])


def run(sim, folder, width, seed):
    """One run: the flow, the walkers that passed and the time the last one did."""
    name = folder / f"door-{width}.json"
    crossings = folder / f"crossings-{width}-{seed}.csv"
    subprocess.run([sim, "measure", str(name), "--frames", str(FRAMES), "--seed", str(seed),
                    "--csv", f"crossings={crossings}"], check=True, stdout=subprocess.DEVNULL)
    times = passages(crossings)
    return {"width": width, "seed": seed, "flow_per_s": steady_flow(times),
            "passed": len(times), "last_s": times[-1] if times else float("nan")}


def plot(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6, 4), dpi=100)
    ax.scatter([r["width"] for r in rows], [r["flow_per_s"] for r in rows], s=18,
               color="tab:blue", alpha=0.6, label="one run (seed)")
    means = [statistics.mean(r["flow_per_s"] for r in rows if r["width"] == w) for w in WIDTHS]
    ax.plot(WIDTHS, means, color="tab:blue", marker="o", label="mean of 5 seeds")
    ax.set_xlabel("door width (world units; 40 = 1.6 m)")
    ax.set_ylabel("flow through the door (persons / s)")
    ax.set_title("Bottleneck: 200 walkers leave a room")
    ax.set_xticks(WIDTHS)
    ax.set_xlim(0, 90)
    ax.set_ylim(0, None)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(path)


def table(rows):
    columns = ["door (units)", "door (m)", "flow per seed (persons / s)", "mean", "sd",
               "per metre (persons / m s)", "walkers through (of 200)", "last through (s)"]
    lines = ["| " + " | ".join(columns) + " |", "|" + "---|" * len(columns)]
    for w in WIDTHS:
        runs = [r for r in rows if r["width"] == w]
        flows = [r["flow_per_s"] for r in runs]
        mean = statistics.mean(flows)
        lines.append("| {} | {:.1f} | {} | {:.2f} | {:.2f} | {:.2f} | {} | {} |".format(
            w, w * METRES_PER_UNIT, " ".join(f"{f:.2f}" for f in flows), mean,
            statistics.stdev(flows), mean / (w * METRES_PER_UNIT),
            " ".join(str(r["passed"]) for r in runs),
            " ".join(f"{r['last_s']:.0f}" for r in runs)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sim", default="build/bin/vandro-sim",
                        help="the runner (default build/bin/vandro-sim, from the top of the tree)")
    parser.add_argument("--scene", default="examples/bottleneck.json", help="the room")
    parser.add_argument("--plot", help="the plot's PNG")
    parser.add_argument("--csv", help="every run's flow, walkers through and last passage")
    parser.add_argument("--jobs", type=int, default=4, help="runs at once (default 4)")
    args = parser.parse_args()

    with open(args.scene) as f:
        scene = json.load(f)
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        for w in WIDTHS:
            (folder / f"door-{w}.json").write_text(json.dumps(with_door(scene, w)))
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(run, args.sim, folder, w, s) for w in WIDTHS for s in SEEDS]
            rows = [f.result() for f in futures]

    if args.csv:
        with open(args.csv, "w", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=list(rows[0]))
            writer.writeheader()
            writer.writerows(rows)
    if args.plot:
        plot(rows, args.plot)
    print(table(rows))
    means = [statistics.mean(r["flow_per_s"] for r in rows if r["width"] == w) for w in WIDTHS]
    if any(b <= a for a, b in zip(means, means[1:])):
        print("the mean flow does not grow with the width", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
