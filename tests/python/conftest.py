"""What the tests of the Python module share: the built runner, the built example scenes and
the reading of the runner's trajectory CSV. CTest sets VANDRO_SIM and VANDRO_EXAMPLES and puts
the built module on PYTHONPATH."""

import importlib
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
