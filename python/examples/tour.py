"""A tour of the vandro module: run the queue example and plot its trajectories, then give the
queue twenty followers and compare two gains of their seek-proximity loop.

    PYTHONPATH=build/python python3 python/examples/tour.py \\
        build/share/vandro/examples/queue.per docs/images/python-tour.png
"""

import sys

import matplotlib

matplotlib.use("Agg")  # a picture file, no window
import matplotlib.pyplot as plt
import numpy as np

import vandro


def twenty_followers(queue_path, gain):
    """The queue example with five more followers at its tail, twenty in all, each seeking the
    person before it; `gain` is the followers' seek-proximity gain (SeekProx.g)."""
    scene = vandro.load(queue_path)
    p = scene.persons
    added = slice(16, 21)
    p[added] = p[15]  # copies of the last follower
    p["SeekPerNum"][added] = np.arange(15, 20)  # person k seeks person k - 1
    place = np.random.default_rng(3)  # scattered behind the last one
    p["InitX"][added] = p["InitX"][15] - place.uniform(10, 60, 5)
    p["InitY"][added] = p["InitY"][15] + place.uniform(-40, 40, 5)
    p["SeekProxG"][1:21] = gain
    return scene


def plot_trajectories(axes, trajectory, title):
    """One line a person, the first Active person (the leader) in black."""
    for person in range(trajectory.shape[1]):
        style = {"color": "black", "lw": 1.6} if person == 0 else {"lw": 0.8}
        axes.plot(trajectory[:, person, 0], trajectory[:, person, 1], **style)
    axes.plot(trajectory[-1, :, 0], trajectory[-1, :, 1], "k.", ms=4)  # where they stand
    axes.set(title=title, xlim=(-500, 500), ylim=(-400, 400), aspect="equal")


def main(queue_path, picture_path):
    figure, axes = plt.subplots(1, 3, figsize=(15, 4.6), constrained_layout=True)

    queue = vandro.load(queue_path)
    plot_trajectories(axes[0], queue.run(300, seed=1), "queue example, 300 frames")

    for ax, gain in zip(axes[1:], (18, 40)):  # 18 is the example's own gain
        scene = twenty_followers(queue_path, gain)
        trajectory = scene.run(400, seed=1)
        gap = scene.measure(400, seed=1)["follow_gap"]  # the same run, measured as a sweep does
        plot_trajectories(ax, trajectory, f"twenty followers, SeekProx.g {gain}: gap {gap:.1f}")
        print(f"SeekProx.g {gain}: follow gap {gap:.1f} world units")
    figure.savefig(picture_path, dpi=80)


if __name__ == "__main__":
    main(*sys.argv[1:3])
