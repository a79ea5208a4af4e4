"""Runs side by side: threads at once, a small Dask cluster and a thread pool give what one loop
gives. The sweeps are the ones of python/examples/sweep.py."""

import concurrent.futures
import csv
import io
import threading

import numpy as np
import pytest

import vandro


@pytest.fixture(scope="module")
def sweep(example_script):
    return example_script("sweep")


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


TASKS = [(gain, seed) for gain in (10.0, 40.0) for seed in (1, 2)]


@pytest.fixture(scope="module")
def queue_and_loop(examples, sweep):
    scene = vandro.load(examples / "queue.per")
    loop = {task: sweep.follower_gap(scene, *task) for task in TASKS}
    assert loop[(10.0, 1)] != loop[(40.0, 1)]  # the gain changes the queue
    assert loop[(40.0, 1)] != loop[(40.0, 2)]  # and so does the seed
    return scene, loop


def test_the_examples_gap_is_the_runners_follow_gap(examples, sim, queue_and_loop):
    _, loop = queue_and_loop
    summary = sim("sweep", examples / "queue.per", "--vary", "persons[1..15].SeekProxG=10,40",
                  "--seed-list", "1,2", "--frames", 300, "-o", "-")
    rows = csv.DictReader(io.StringIO(summary))
    assert {(float(r["persons[1..15].SeekProxG"]), int(r["seed"])): float(r["follow_gap"])
            for r in rows} == loop


# Debian's distributed and tornado disagree on a deprecated call; it is theirs, not ours.
@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_a_dask_sweep_gives_what_a_loop_gives(sweep, queue_and_loop):
    import distributed

    scene, loop = queue_and_loop
    # Workers in this process and no dashboard: nothing listens on a network port.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        assert sweep.sweep_dask(scene, TASKS, client) == loop


def test_a_thread_pool_sweep_gives_what_a_loop_gives(sweep, queue_and_loop):
    scene, loop = queue_and_loop
    with concurrent.futures.ThreadPoolExecutor(2) as executor:
        assert sweep.sweep_futures(scene, TASKS, executor) == loop
