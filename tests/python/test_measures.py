"""vandro.measure and Scene.record: the measures of a scene, of its run's trajectory and of the
files the run is recorded in agree; the scene's scale and geometry travel with it; bad input
raises."""

import pickle
import sqlite3

import numpy as np
import pytest

import vandro

SQUARE = [(-150, -150), (150, -150), (150, 150), (-150, 150)]
MIDDLE = [((0, -300), (0, 300))]


def same_tables(a, b):
    assert a.keys() == b.keys() == set(vandro.MEASURE_TABLES)
    for name in a:
        assert a[name].dtype == b[name].dtype, name
        for field in a[name].dtype.names:
            np.testing.assert_array_equal(a[name][field], b[name][field], err_msg=name)


@pytest.fixture()
def crossing(examples):
    scene = vandro.load(examples / "crossing.per")
    scene.measurement_areas = [SQUARE]
    scene.measurement_lines = MIDDLE
    return scene


def test_a_scene_its_trajectory_and_its_recorded_files_measure_alike(crossing, tmp_path):
    before = crossing.persons.tobytes()
    tables = vandro.measure(crossing, frames=200, seed=3)
    assert len(tables["area_frames"]) == 201 and len(tables["crossings"]) > 10
    assert np.isnan(tables["area_frames"]["speed_m_per_s"][0])  # no speed at the set-up
    # measure ran a copy: the scene itself was not set up nor stepped.
    assert crossing.persons.tobytes() == before
    trajectory = crossing.run(200, seed=3)
    same_tables(tables, vandro.measure(trajectory, areas=[SQUARE], lines=MIDDLE))
    crossing.record(200, trajectory=tmp_path / "run.sqlite", signals=tmp_path / "s.npy", seed=3)
    same_tables(tables, vandro.measure(tmp_path / "run.sqlite"))
    assert np.load(tmp_path / "s.npy").shape == (200 * len(trajectory.persons),)


def test_record_writes_what_the_runner_writes(crossing, examples, sim, tmp_path):
    crossing.record(50, trajectory=tmp_path / "p.npy", signals=tmp_path / "p.sqlite", every=5,
                    seed=7)
    sim("run", examples / "crossing.per", "--frames", 50, "--seed", 7, "--every", 5,
        "--trajectory", tmp_path / "r.npy", "--signals", tmp_path / "r.sqlite")
    assert (tmp_path / "p.npy").read_bytes() == (tmp_path / "r.npy").read_bytes()
    query = "select * from trajectory_data join vandro_signals using (frame, id)"
    ours = sqlite3.connect(tmp_path / "p.sqlite").execute(query).fetchall()
    assert ours == sqlite3.connect(tmp_path / "r.sqlite").execute(query).fetchall()
    assert len(ours) == 10 * 16  # frames 5 to 50 of the 16 walkers


def test_the_scale_and_the_geometry_travel_with_the_scene(crossing):
    crossing.metres_per_unit = 0.05
    crossing.seconds_per_frame = 0.1
    for again in (vandro.from_json(crossing.to_json()), pickle.loads(pickle.dumps(crossing)),
                  crossing.copy()):
        assert again.metres_per_unit == 0.05 and again.seconds_per_frame == 0.1
        assert again.measurement_areas == [[tuple(map(float, c)) for c in SQUARE]]
        assert again.measurement_lines == [((0.0, -300.0), (0.0, 300.0))]
    tables = vandro.measure(crossing, frames=20, seed=1)
    np.testing.assert_allclose(tables["area_frames"]["time_s"], np.arange(21) * 0.1)


def test_a_grid_of_persons_has_the_grids_voronoi_density():
    # 12 by 12 persons 25 units (1 m) apart, standing still for two frames.
    x, y = np.meshgrid(np.arange(12) * 25.0 - 137.5, np.arange(12) * 25.0 - 137.5)
    frame = np.stack([x.ravel(), y.ravel()], axis=1)
    trajectory = np.stack([frame, frame])
    inner = [(-75, -75), (75, -75), (75, 75), (-75, 75)]  # 6 m by 6 m of whole cells
    tables = vandro.measure(trajectory, areas=[inner])
    np.testing.assert_allclose(tables["area_frames"]["voronoi_density_per_m2"], 1.0, rtol=1e-7)
    np.testing.assert_array_equal(tables["area_frames"]["persons"], 36)
    np.testing.assert_array_equal(tables["area_frames"]["voronoi_speed_m_per_s"][1], 0.0)


def test_the_exits_table_holds_each_leavers_travel_time(exit_scene, sim, tmp_path):
    (tmp_path / "exit.json").write_text(exit_scene)
    sim("run", tmp_path / "exit.json", "--frames", 150, "--seed", 5, "--trajectory",
        tmp_path / "run.csv")
    rows = np.loadtxt(tmp_path / "run.csv", delimiter=",", skiprows=1, ndmin=2)
    last_seen = {int(p): rows[rows[:, 1] == p, 0].max() for p in np.unique(rows[:, 1])}
    exits = vandro.measure(vandro.from_json(exit_scene), frames=150, seed=5)["exits"]
    assert list(exits["person"]) == [0, 1, 2]  # in the order they left, nearest first
    np.testing.assert_array_equal(exits["exit_frame"], [last_seen[p] + 1 for p in (0, 1, 2)])
    np.testing.assert_array_equal(exits["entry_frame"], 0)
    np.testing.assert_array_equal(exits["source"], -1)
    np.testing.assert_allclose(exits["travel_time_s"], exits["exit_frame"] / 30.0)
    # The sweep's column is their mean, and the runner's measure has the same table.
    sim("sweep", tmp_path / "exit.json", "--vary", "persons[3].InitY=300", "--frames", 150,
        "--seed-list", 5, "--measure", "mean_travel_time", "-o", tmp_path / "sum.csv")
    summary = np.genfromtxt(tmp_path / "sum.csv", delimiter=",", names=True, dtype=None,
                            encoding=None)
    np.testing.assert_allclose(summary["mean_travel_time"], exits["travel_time_s"].mean())
    sim("measure", tmp_path / "exit.json", "--frames", 150, "--seed", 5, "--csv",
        f"exits={tmp_path / 'exits.csv'}")
    np.testing.assert_allclose(np.loadtxt(tmp_path / "exits.csv", delimiter=",", skiprows=1,
                                          ndmin=2)[:, 7], exits["travel_time_s"])


@pytest.mark.parametrize("call, error, text", [
    (lambda s, p: s.record(3, trajectory=p / "t.csv"), ValueError, "for a CSV, use numpy"),
    (lambda s, p: s.record(3), ValueError, "nothing to write"),
    (lambda s, p: s.record(3, trajectory=p / "none" / "t.npy"), OSError, "cannot create"),
    (lambda s, p: vandro.measure(vandro.Scene(), frames=3), ValueError, "nothing to measure"),
    (lambda s, p: vandro.measure(p / "missing.sqlite"), FileNotFoundError, "no such file"),
    (lambda s, p: vandro.measure(s, areas=[[(0, 0), (4, 4), (4, 0), (0, 2)]]), ValueError,
     "crosses itself"),
    (lambda s, p: setattr(s, "measurement_lines", [((1, 1), (1, 1))]), ValueError,
     "zero length"),
    (lambda s, p: setattr(s, "metres_per_unit", 0.0), ValueError, "above 0"),
    (lambda s, p: vandro.measure(np.zeros((3, 4)), areas=[SQUARE]), ValueError,
     "shape (frames, persons, 2 or more)"),
])
def test_bad_input_raises_and_writes_nothing(crossing, tmp_path, call, error, text):
    with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
        call(crossing, tmp_path)
    assert list(tmp_path.iterdir()) == []


def test_dataframes_where_pandas_is_installed(crossing):
    try:
        import pandas  # noqa: F401
    except ImportError:
        with pytest.raises(ImportError, match="needs pandas"):
            vandro.measure(crossing, frames=5, seed=1, dataframes=True)
        return
    frames = vandro.measure(crossing, frames=5, seed=1, dataframes=True)
    assert list(frames["area_frames"].columns)[:2] == ["frame", "time_s"]
