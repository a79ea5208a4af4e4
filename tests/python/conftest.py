"""What the tests of the Python module share: the built runner, the built example scenes and
the reading of the runner's trajectory CSV. CTest sets VANDRO_SIM and VANDRO_EXAMPLES and puts
the built module on PYTHONPATH."""

import importlib
import json
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest


@pytest.fixture(scope="session")
def examples():
    """The folder of the built example scenes (queue.per, crossing.per, obstacles.per)."""
    return pathlib.Path(os.environ["VANDRO_EXAMPLES"])


@pytest.fixture(scope="session")
def example_script():
    """Imports a script of python/examples by its name ("sweep", "tour"), with its folder on
    sys.path as when it runs as a script."""
    folder = pathlib.Path(__file__).resolve().parents[2] / "python" / "examples"
    sys.path.insert(0, str(folder))

    return importlib.import_module


@pytest.fixture(scope="session")
def sim():
    """Runs the built vandro-sim with the given arguments; fails the test on a non-zero exit."""

    def run(*arguments):
        done = subprocess.run([os.environ["VANDRO_SIM"], *map(str, arguments)],
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run


@pytest.fixture(scope="session")
def read_trajectory():
    """Reads the runner's trajectory CSV as an array of shape (frames + 1, Active persons, 3)
    and the record index of each column (the CSV's person).

    Its reals are printed with 9 significant digits, so each reads back as the same float32."""

    def read(path):
        rows = np.loadtxt(path, delimiter=",", skiprows=1, dtype=str, ndmin=2)
        frames = rows[:, 0].astype(np.int64)
        persons = np.unique(rows[:, 1].astype(np.int32))
        values = rows[:, 2:].astype(np.float32)
        assert frames[-1] + 1 == len(rows) // len(persons)
        return values.reshape(frames[-1] + 1, len(persons), 3), persons

    return read


def walker(index, x, y, dest_x):
    """A person of the crossing example walking from (x, y) to (dest_x, y)."""
    return {"index": index, "InitX": x, "InitY": y, "InitDir": 0 if dest_x > x else 180,
            "AvoidProxR": 255, "AvoidProxG": 60, "AvoidDirR": 255, "AvoidDirG": 25,
            "DestProxR": 250, "DestProxG": 15, "DestDirR": 0, "DestDirG": 100, "SeekMode": 1,
            "Activity": 1, "DestX": dest_x, "DestY": y, "PosX": x, "PosY": y}


@pytest.fixture(scope="session")
def exit_scene():
    """A scene's JSON: three walkers head into an exit one after the other within 150 frames
    and a fourth walks away from it; a room of closed walls stands aside."""
    return json.dumps({
        "persons": [walker(0, -100, -100, 440), walker(1, -200, 0, 440),
                    walker(2, -300, 100, 440), walker(3, 0, 300, -400)],
        "walls": [{"points": [[-60, -300], [60, -300], [60, -220], [-60, -220]],
                   "closed": True}],
        "exits": [{"points": [[0, -400], [400, -400], [400, 250], [0, 250]]}]})
