"""The runner's trajectory and signal files in the field's formats, read as their readers read
them: Python's sqlite3 for JuPedSim's SQLite file, numpy.load for the .npy files, and the plain
text PedPy reads. Each is held to the runner's CSV of the same run."""

import re
import sqlite3

import numpy as np
import pytest

# A scale of its own, so that a forgotten conversion shows: 5 cm a unit, 10 frames a second.
SCALE = ["--metres-per-unit", "0.05", "--seconds-per-frame", "0.1"]
METRES_PER_UNIT = 0.05


# The signals the step computes in double; every other real of the CSVs is a float32.
DOUBLE_COLUMNS = {"LeftSum", "RightSum", "speed"}


def read_csv(path):
    """A CSV of the runner as columns by name, each read back exactly as the runner holds it
    (float32 or float64) and given as float64."""
    with open(path) as f:
        names = f.readline().strip().split(",")
    text = np.loadtxt(path, delimiter=",", skiprows=1, dtype=str, ndmin=2)
    return {name: text[:, k].astype(np.float64 if name in DOUBLE_COLUMNS else np.float32)
            .astype(np.float64) for k, name in enumerate(names)}


@pytest.fixture()
def crossing_run(examples, sim, tmp_path):
    """Runs the crossing example once into a CSV and into the file asked for."""

    def run(*outputs, frames=60):
        sim("run", examples / "crossing.per", "--frames", frames, "--seed", 4, *SCALE,
            "--trajectory", tmp_path / "run.csv", "--signals", tmp_path / "signals.csv")
        sim("run", examples / "crossing.per", "--frames", frames, "--seed", 4, *SCALE, *outputs)
        return read_csv(tmp_path / "run.csv"), read_csv(tmp_path / "signals.csv")

    return run


def polygon_corners(wkt):
    """The corners of a WKT polygon without holes; fails on anything else."""
    match = re.fullmatch(r"POLYGON \(\(([^()]*)\)\)", wkt)
    assert match, wkt
    corners = [tuple(map(float, p.split())) for p in match.group(1).split(",")]
    assert len(corners) >= 4 and corners[0] == corners[-1]
    return corners


def shoelace(corners):
    return 0.5 * abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(corners, corners[1:])))


def test_sqlite_trajectory_is_the_csv_in_metres(crossing_run, tmp_path):
    csv, _ = crossing_run("--trajectory", tmp_path / "run.sqlite")
    db = sqlite3.connect(tmp_path / "run.sqlite")
    rows = np.array(db.execute(
        "select frame, id, pos_x as x, pos_y as y from trajectory_data").fetchall())
    np.testing.assert_array_equal(rows[:, 0], csv["frame"])
    np.testing.assert_array_equal(rows[:, 1], csv["person"])
    np.testing.assert_array_equal(rows[:, 2], csv["x"] * METRES_PER_UNIT)
    np.testing.assert_array_equal(rows[:, 3], csv["y"] * METRES_PER_UNIT)

    metadata = dict(db.execute("select key, value from metadata"))
    assert db.execute("select value from metadata where key = 'fps'").fetchone()[0] == "10"
    assert metadata["version"] == "3"
    assert metadata["metres_per_unit"] == "0.05" and metadata["seed"] == "4"
    assert float(metadata["xmin"]) == rows[:, 2].min()
    assert float(metadata["ymax"]) == rows[:, 3].max()
    # The walkable area: the arena of 1000 by 800 units, in metres.
    [(geometry_hash, wkt)] = db.execute("select hash, wkt from geometry").fetchall()
    assert shoelace(polygon_corners(wkt)) == pytest.approx(50.0 * 40.0)
    frames = db.execute("select frame, geometry_hash from frame_data").fetchall()
    assert frames == [(frame, geometry_hash) for frame in range(61)]
    indexes = db.execute("select sql from sqlite_master where type = 'index' "
                         "and tbl_name = 'trajectory_data'").fetchall()
    assert any("trajectory_data(frame, id)" in sql for (sql,) in indexes)


def test_every_kth_frame_is_numbered_anew_at_its_own_frame_rate(crossing_run, tmp_path):
    csv, _ = crossing_run("--trajectory", tmp_path / "run.sqlite", "--every", "4")
    db = sqlite3.connect(tmp_path / "run.sqlite")
    assert db.execute("select value from metadata where key = 'fps'").fetchone()[0] == "2.5"
    rows = np.array(db.execute("select frame, id, pos_x from trajectory_data").fetchall())
    kept = csv["frame"] % 4 == 0
    np.testing.assert_array_equal(rows[:, 0], csv["frame"][kept] / 4)
    np.testing.assert_array_equal(rows[:, 2], csv["x"][kept] * METRES_PER_UNIT)


def test_npy_files_load_as_the_csv_values(crossing_run, tmp_path):
    csv, signals_csv = crossing_run("--trajectory", tmp_path / "run.npy",
                                    "--signals", tmp_path / "signals.npy")
    for path, expected in ((tmp_path / "run.npy", csv), (tmp_path / "signals.npy", signals_csv)):
        array = np.load(path)
        assert list(array.dtype.names) == list(expected)
        assert array["frame"].dtype == np.int64 and array["person"].dtype == np.int32
        for name, column in expected.items():
            np.testing.assert_array_equal(array[name].astype(np.float64), column, err_msg=name)
    assert np.load(tmp_path / "signals.npy")["speed"].dtype == np.float64


def test_signals_sqlite_holds_the_trajectory_and_the_loops(crossing_run, tmp_path):
    csv, signals = crossing_run("--signals", tmp_path / "signals.sqlite")
    db = sqlite3.connect(tmp_path / "signals.sqlite")
    assert db.execute("select count(*) from trajectory_data").fetchone()[0] == len(csv["frame"])
    rows = np.array(db.execute(
        "select frame, id, heading_rad, speed_m_per_s, SeekDirErr, LeftSum "
        "from vandro_signals").fetchall())
    np.testing.assert_array_equal(rows[:, 0], signals["frame"])
    np.testing.assert_array_equal(rows[:, 2], signals["heading"])
    # The step's speed, world units a frame, in metres a second.
    np.testing.assert_allclose(rows[:, 3], signals["speed"] * METRES_PER_UNIT / 0.1, rtol=1e-15)
    np.testing.assert_array_equal(rows[:, 4], signals["SeekDirErr"])
    np.testing.assert_array_equal(rows[:, 5], signals["LeftSum"])


def test_plain_text_is_what_pedpy_reads(crossing_run, tmp_path):
    csv, _ = crossing_run("--trajectory", tmp_path / "run.txt")
    lines = (tmp_path / "run.txt").read_text().splitlines()
    comments = [line for line in lines if line.startswith("#")]
    assert "#framerate: 10" in comments
    assert any("in m" in line for line in comments)
    rows = np.loadtxt(tmp_path / "run.txt", comments="#", ndmin=2)
    assert rows.shape[1] == 5  # ID FR X Y Z
    np.testing.assert_array_equal(rows[:, 0], csv["person"] + 1)
    np.testing.assert_array_equal(rows[:, 1], csv["frame"])
    np.testing.assert_array_equal(rows[:, 2], csv["x"] * METRES_PER_UNIT)
    np.testing.assert_array_equal(rows[:, 4], 0)



def test_persons_that_leave_through_an_exit_leave_every_file(sim, exit_scene, tmp_path):
    """Each file's rows are those of the CSV, a frame's Active persons; the walkable area has
    the room of closed walls cut out."""
    (tmp_path / "exit.json").write_text(exit_scene)
    run = [tmp_path / "exit.json", "--frames", 150, "--seed", 2, *SCALE]
    sim("run", *run, "--trajectory", tmp_path / "run.csv", "--signals", tmp_path / "sig.csv")
    sim("run", *run, "--trajectory", tmp_path / "run.sqlite")
    sim("run", *run, "--trajectory", tmp_path / "run.npy", "--signals", tmp_path / "sig.npy")
    sim("run", *run, "--trajectory", tmp_path / "run.txt")
    csv, signals = read_csv(tmp_path / "run.csv"), read_csv(tmp_path / "sig.csv")
    rows_at = {frame: count for frame, count in zip(*np.unique(csv["frame"], return_counts=True))}
    assert rows_at[0] == 4 and rows_at[150] == 1  # all three left

    db = sqlite3.connect(tmp_path / "run.sqlite")
    rows = np.array(db.execute("select frame, id, pos_x from trajectory_data").fetchall())
    np.testing.assert_array_equal(rows[:, 0], csv["frame"])
    np.testing.assert_array_equal(rows[:, 1], csv["person"])
    np.testing.assert_array_equal(rows[:, 2], csv["x"] * METRES_PER_UNIT)
    [(wkt,)] = db.execute("select wkt from geometry").fetchall()
    assert wkt.startswith("POLYGON ((") and wkt.count("(") == 3  # the arena and one hole
    for path, expected in ((tmp_path / "run.npy", csv), (tmp_path / "sig.npy", signals)):
        array = np.load(path)
        for name in ("frame", "person", "x"):
            np.testing.assert_array_equal(array[name].astype(np.float64), expected[name])
    text = np.loadtxt(tmp_path / "run.txt", comments="#", ndmin=2)
    np.testing.assert_array_equal(text[:, 1], csv["frame"])
