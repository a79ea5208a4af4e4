"""Runs: equal to vandro-sim's, value for value, and the loop signals of every stepped person."""

import _thread
import csv
import io
import json
import os
import threading

import numpy as np
import pytest

import vandro


def twenty_followers(examples):
    """The default walker with twenty followers in a row, built through the array."""
    scene = vandro.default_scene()
    persons = scene.persons
    persons[1:21] = vandro.load(examples / "queue.per").persons[1]
    persons["InitX"][1:21] = -480 - 12 * np.arange(20)
    persons["SeekPerNum"][1:21] = np.arange(20)
    persons["SeekProxG"][1:21] = 30
    return scene


# (scene, seed, noise): files as they are, obstacles scattered by the seed, no noise, and a
# scene edited in Python.
RUNS = [
    (lambda examples: vandro.load(examples / "queue.per"), 1, True),
    (lambda examples: vandro.load(examples / "obstacles.per"), 7, True),
    (lambda examples: vandro.load(examples / "crossing.per"), 2, False),
    (twenty_followers, 12345678901234567890, True),
]


@pytest.mark.parametrize("make, seed, noise", RUNS)
def test_a_run_equals_the_runners_value_for_value(examples, sim, read_trajectory, tmp_path, make,
                                                   seed, noise):
    scene = make(examples)
    scene.save(tmp_path / "scene.per")
    options = [] if noise else ["--no-noise"]
    sim("run", tmp_path / "scene.per", "--frames", 120, "--seed", seed, *options,
        "--trajectory", tmp_path / "run.csv", "--save", tmp_path / "after.per")

    trajectory = scene.run(120, seed=seed, noise=noise)
    assert trajectory.dtype == np.float32
    values, persons = read_trajectory(tmp_path / "run.csv")
    np.testing.assert_array_equal(trajectory, values)
    np.testing.assert_array_equal(trajectory.persons, persons)
    assert scene.persons.tobytes() == (tmp_path / "after.per").read_bytes()


# A crowd of 100,000 from two groups (10,000 in the sanitizer build, whose step is many times
# slower), sensing within 50 units and stepped simultaneously on every core: two blocks that
# cross each other, one scattered over a rectangle, one over a circle.
LARGE_COUNT = 10_000 if os.environ.get("VANDRO_SANITIZED") else 100_000
WALKER = {"AvoidProxR": 255, "AvoidProxG": 20, "AvoidDirR": 255, "AvoidDirG": 25,
          "DestProxR": 250, "DestProxG": 15, "DestDirG": 100, "SeekMode": 1, "Activity": 1}


def two_crossing_groups(count):
    side = (count * 400) ** 0.5 / 2  # one person a 400 square units
    half = count // 2
    return {"count": count,
            "options": {"avoid_range": 50, "avoid_norm": 100, "update": "simultaneous"},
            "groups": [
                {"template": WALKER, "first": 0, "count": half,
                 "place": {"rectangle": [-side, -side, side, 0], "seed": 1},
                 "destination_offset": [0, side], "heading_to": "destination"},
                {"template": WALKER, "first": half, "count": count - half,
                 "place": {"circle": [0, side / 2, side * 0.8], "seed": 2},
                 "destination_offset": [0, -side], "heading_to": "destination"}]}


def test_a_large_scene_from_groups_runs_as_the_runner_runs_it(sim, tmp_path):
    (tmp_path / "large.json").write_text(json.dumps(two_crossing_groups(LARGE_COUNT)))
    sim("run", tmp_path / "large.json", "--frames", 300, "--seed", 3,
        "--trajectory", tmp_path / "run.npy")

    trajectory = vandro.load(tmp_path / "large.json").run(300, seed=3)
    assert trajectory.shape == (301, LARGE_COUNT, 3)
    rows = np.load(tmp_path / "run.npy", mmap_mode="r")  # a row a frame and person
    expected = np.stack([rows["x"], rows["y"], rows["heading"]], axis=-1)
    assert trajectory.tobytes() == expected.tobytes()
    np.testing.assert_array_equal(rows["person"][:LARGE_COUNT], trajectory.persons)


def test_set_up_and_step_are_the_run_in_pieces(examples):
    scene = vandro.load(examples / "obstacles.per")
    trajectory = scene.run(40, seed=5)
    after_run = scene.persons.copy()

    scene.set_up(seed=5)
    scene.step()
    scene.step(39)
    assert scene.persons.tobytes() == after_run.tobytes()
    # A resumed run goes on from the table as it is.
    resumed = scene.run(10, seed=6, resume=True)
    np.testing.assert_array_equal(resumed[0], trajectory[-1])


def test_the_trajectory_holds_the_active_persons_in_index_order(examples):
    scene = vandro.load(examples / "obstacles.per")  # person 0 walks, 1 to 20 stand
    scene.persons["Activity"][[3, 9]] = 1
    trajectory = scene.run(5, seed=1)
    assert trajectory.shape == (6, 3, 3)
    active = [0, 3, 9]
    assert trajectory.persons.tolist() == active
    assert trajectory[:, ::-1].persons is None  # an array made from it may have other columns
    last = scene.persons[active]
    np.testing.assert_array_equal(trajectory[-1],
                                  np.stack([last["PosX"], last["PosY"], last["Heading"]], 1))
    assert scene.run(0, seed=1).shape == (1, 3, 3)


@pytest.mark.parametrize("name, seed, frames", [("queue.per", 3, 300), ("crossing.per", 8, 77),
                                                ("obstacles.per", 1, 0)])
def test_the_measures_are_the_sweeps_row(examples, sim, name, seed, frames):
    scene = vandro.load(examples / name)
    # A --vary that sets what the scene holds leaves the scene as it is.
    same = f"persons[0].SeekMode={scene.persons['SeekMode'][0]}"
    summary = sim("sweep", examples / name, "--vary", same, "--seed-list", seed,
                  "--frames", frames, "-o", "-")
    row = next(csv.DictReader(io.StringIO(summary)))
    measures = scene.measure(frames, seed=seed)
    assert list(measures) == list(row)[3:]
    for column, value in measures.items():
        text = row[column]
        assert value == (None if text == "" else type(value)(text)), column


def test_the_signal_columns_are_the_signal_csvs():
    loops = ["AvoidProx", "AvoidDir", "SeekProx", "SeekDir", "DestProx", "DestDir"]
    columns = (["frame", "person"] + [loop + part for loop in loops for part in ("In", "Err", "Out")]
               + ["LeftSum", "RightSum", "speed", "heading", "x", "y"])
    dtype = vandro.signal_dtype
    assert list(dtype.names) == columns
    assert [dtype[name].str for name in columns] \
        == ["<i8", "<i4"] + ["<f4"] * 18 + ["<f8"] * 3 + ["<f4"] * 3


def test_signals_are_the_steps_values_after_each_frame(examples):
    scene = vandro.load(examples / "queue.per")
    frames = 60
    trajectory, signals = scene.run(frames, seed=4, signals=True)
    active = np.flatnonzero(scene.persons["Activity"] == 1)
    assert signals.shape == (frames, len(active)) and signals.dtype == vandro.signal_dtype
    assert (signals["frame"] == np.arange(1, frames + 1)[:, None]).all()
    assert (signals["person"] == active).all()

    # After the last frame the loops are what the table holds.
    last, table = signals[-1], scene.persons[active]
    for name in vandro.signal_dtype.names[2:20]:
        np.testing.assert_array_equal(last[name], table[name], err_msg=name)
    # Position and heading are the trajectory's frames 1 to N.
    for k, name in enumerate(["x", "y", "heading"]):
        np.testing.assert_array_equal(signals[name], trajectory[1:, :, k], err_msg=name)
    # The step stores the sum of both sides as the crowding input, rounded to single.
    np.testing.assert_array_equal((signals["RightSum"] + signals["LeftSum"]).astype(np.float32),
                                  signals["AvoidProxIn"])
    # The speed is how far each person moved in its frame.
    moved = np.hypot(*np.moveaxis(np.diff(trajectory[:, :, :2], axis=0), 2, 0))
    np.testing.assert_allclose(moved, signals["speed"], rtol=1e-4, atol=1e-4)
    assert signals["speed"].max() > 1.0


def test_signals_are_saved_and_loaded_by_numpy_as_they_are(examples, tmp_path):
    _, signals = vandro.load(examples / "queue.per").run(5, seed=2, signals=True)
    np.save(tmp_path / "signals.npy", signals)
    back = np.load(tmp_path / "signals.npy")
    assert back.dtype.names == signals.dtype.names
    np.testing.assert_array_equal(back, signals)


def test_signals_leave_the_run_unchanged(examples):
    with_signals, _ = vandro.load(examples / "crossing.per").run(50, seed=9, signals=True)
    without = vandro.load(examples / "crossing.per").run(50, seed=9)
    np.testing.assert_array_equal(with_signals, without)


@pytest.mark.parametrize("frames", [-1, vandro.MAX_RUN_FRAMES + 1])
def test_frames_out_of_range_are_refused(frames):
    scene = vandro.default_scene()
    with pytest.raises(ValueError, match="frames must be from 0 to 1000000000000"):
        scene.run(frames, seed=1)
    with pytest.raises(ValueError):
        scene.step(frames)


# Each would take half a minute or more to the end.
@pytest.mark.parametrize("call", [lambda scene: scene.run(3 * 10**6, seed=1),
                                  lambda scene: scene.step(10**7)])
def test_ctrl_c_stops_a_long_run(call):
    scene = vandro.default_scene()
    threading.Timer(0.2, _thread.interrupt_main).start()
    with pytest.raises(KeyboardInterrupt):
        call(scene)
    scene.step()  # the scene is free again


def test_records_written_by_another_thread_during_a_run_stay_within_the_table(examples):
    """A thread that turns a person Active and back while the scene runs may change what the
    run computes, never make the step read or write outside the table (the sanitizer build
    runs this too)."""
    scene = vandro.load(examples / "crossing.per")
    activity = scene.persons["Activity"]
    seek = scene.persons["SeekPerNum"]
    stop = threading.Event()

    def flip():
        while not stop.is_set():
            activity[200] = 1
            seek[5] = 255
            activity[200] = -1
            seek[5] = -7

    writer = threading.Thread(target=flip)
    writer.start()
    try:
        trajectory = scene.run(2000, seed=1)
    finally:
        stop.set()
        writer.join()
    assert trajectory.shape[0] == 2001


# (options of scene.picture, the same as vandro-sim run's): plain, and coloured with a legend.
PICTURES = [
    ({}, []),
    ({"colour_by": "crowding", "colour_range": "run", "trails": True, "size": (640, 480)},
     ["--colour-by", "crowding", "--colour-range", "run", "--trails", "--size", "640x480"]),
]


@pytest.mark.parametrize("options, arguments", PICTURES)
def test_a_picture_is_the_runners_png_byte_for_byte(examples, sim, tmp_path, options, arguments):
    scene = vandro.load(examples / "crossing.per")
    scene.picture(60, tmp_path / "python.png", seed=3, **options)
    sim("run", examples / "crossing.per", "--frames", 60, "--seed", 3, "--png",
        tmp_path / "sim.png", *arguments)
    assert (tmp_path / "python.png").read_bytes() == (tmp_path / "sim.png").read_bytes()


@pytest.mark.parametrize("options, message", [
    ({"colour_by": "pink"}, "colour_by must be one of none, speed, crowding"),
    ({"colour_range": "wide"}, "colour_range must be 'fixed' or 'run'"),
    ({"size": (80, 600)}, "size must be"),
])
def test_a_picture_with_a_bad_option_is_refused_before_any_step(tmp_path, options, message):
    scene = vandro.default_scene()
    before = scene.persons.copy()
    with pytest.raises(ValueError, match=message):
        scene.picture(10, tmp_path / "p.png", **options)
    assert not (tmp_path / "p.png").exists()
    assert (scene.persons == before).all()
