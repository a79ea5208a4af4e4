"""A parameter sweep: the followers' seek-proximity gain of the queue example against the gap
they keep (the sweep's follow_gap), one task for each (gain, seed), on a Dask cluster or with
concurrent.futures.

    PYTHONPATH=build/python python3 python/examples/sweep.py \\
        build/share/vandro/examples/queue.per [--dask [SCHEDULER]] [--workers N]

Without --dask the tasks run on a thread pool: a run releases the GIL, so threads step scenes in
parallel. --dask alone starts a local cluster of worker processes; --dask tcp://HOST:8786
uses a running scheduler, whose workers must be able to import vandro.
"""

import argparse
import concurrent.futures

import numpy as np

import vandro

GAINS = [6.0, 10.0, 18.0, 30.0, 40.0]
SEEDS = range(1, 9)


def follower_gap(scene, gain, seed, frames=300):
    """One task: the scene with every follower's SeekProx.g set to `gain`, run with `seed`; the
    followers' mean distance to the persons they seek over the last quarter of the run (the
    measure follow_gap of vandro-sim sweep)."""
    scene = scene.copy()  # the caller's scene stays as it is
    p = scene.persons
    p["SeekProxG"][p["SeekMode"] == vandro.SeekMode.PERSON] = gain
    return scene.measure(frames, seed=seed)["follow_gap"]


def sweep_futures(scene, tasks, executor):
    """The tasks [(gain, seed), ...] on a concurrent.futures executor: {task: gap}."""
    futures = {task: executor.submit(follower_gap, scene, *task) for task in tasks}
    return {task: future.result() for task, future in futures.items()}


def sweep_dask(scene, tasks, client):
    """The same on a Dask cluster: the scene is sent to the workers once, then one task each."""
    shared = client.scatter(scene, broadcast=True)
    futures = [client.submit(follower_gap, shared, *task, pure=False) for task in tasks]
    return dict(zip(tasks, client.gather(futures)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scene")
    parser.add_argument("--dask", nargs="?", const="local", help="a scheduler's address")
    parser.add_argument("--workers", type=int, default=4)
    args = parser.parse_args()

    scene = vandro.load(args.scene)
    tasks = [(gain, seed) for gain in GAINS for seed in SEEDS]
    if args.dask is None:
        with concurrent.futures.ThreadPoolExecutor(args.workers) as executor:
            gaps = sweep_futures(scene, tasks, executor)
    else:
        from dask.distributed import Client, LocalCluster

        if args.dask == "local":
            with LocalCluster(n_workers=args.workers, threads_per_worker=1) as cluster, \
                    Client(cluster) as client:
                gaps = sweep_dask(scene, tasks, client)
        else:
            with Client(args.dask) as client:
                gaps = sweep_dask(scene, tasks, client)

    for gain in GAINS:
        values = [gaps[(gain, seed)] for seed in SEEDS]
        print(f"SeekProx.g {gain:5.1f}: gap {np.mean(values):6.1f} +- {np.std(values):5.1f}")


if __name__ == "__main__":
    main()
