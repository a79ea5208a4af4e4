"""Runs side by side: threads at once, and a small Dask cluster, give what one loop gives."""

import threading

import numpy as np
import pytest

import vandro


def test_two_threads_at_once_give_what_one_after_the_other_gives(examples):
    names = ["queue.per", "crossing.per"]
    alone = [vandro.load(examples / name).run(1500, seed=11) for name in names]

    results = [None, None]
    start = threading.Barrier(2)

    def run(k):
        scene = vandro.load(examples / names[k])
        start.wait()
        results[k] = scene.run(1500, seed=11)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k in range(2):
        np.testing.assert_array_equal(results[k], alone[k])


def follower_gap(scene, gain, seed):
    """One sweep task: the queue with the followers' seek-proximity gain set to `gain`; the mean
    distance of each follower to the person it seeks over the last 100 of 300 frames."""
    scene = scene.copy()
    scene.persons["SeekProxG"][1:16] = gain
    trajectory = scene.run(300, seed=seed)
    gaps = np.hypot(*np.moveaxis(trajectory[-100:, 1:, :2] - trajectory[-100:, :-1, :2], 2, 0))
    return gaps.mean(axis=0)


# Debian's distributed and tornado disagree on a deprecated call; it is theirs, not ours.
@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_a_dask_sweep_gives_what_a_loop_gives(examples):
    import distributed
    scene = vandro.load(examples / "queue.per")
    tasks = [(gain, seed) for gain in (10.0, 40.0) for seed in (1, 2)]
    loop = [follower_gap(scene, gain, seed) for gain, seed in tasks]

    # Workers in this process and no dashboard: nothing listens on a network port.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        futures = [client.submit(follower_gap, scene, gain, seed, pure=False)
                   for gain, seed in tasks]
        swept = client.gather(futures)
    for got, expected in zip(swept, loop):
        np.testing.assert_array_equal(got, expected)
    assert not np.array_equal(loop[0], loop[2])  # the gain changes the queue
