# The types of the module vandro, for type checkers and editors. The test python_stub
# (tests/python/CMakeLists.txt) checks it against the built module with mypy's stubtest, name
# for name and parameter for parameter.

import enum
import os
from typing import Any, Literal, NamedTuple, Sequence, SupportsIndex, overload

import numpy as np
import numpy.typing as npt

__version__: str
person_dtype: np.dtype[np.void]
signal_dtype: np.dtype[np.void]
PERSON_COUNT: int
MAX_PERSON_COUNT: int
MAX_RUN_FRAMES: int

class Activity(enum.IntEnum):
    UNUSED = -1
    INACTIVE = 0
    ACTIVE = 1

class SeekMode(enum.IntEnum):
    NONE = 0
    DESTINATION = 1
    PERSON = 2

class Field(NamedTuple):
    name: str
    offset: int
    type: str
    unit: str
    meaning: str

FIELDS: tuple[Field, ...]

class Problem(NamedTuple):
    person: int
    field: str
    reason: str

_Path = str | os.PathLike[str]
_Signals = npt.NDArray[np.void]

class Trajectory(np.ndarray[Any, np.dtype[np.float32]]):
    persons: npt.NDArray[np.int32] | None

class Scene:
    def __init__(self, count: int = 256) -> None: ...
    @property
    def persons(self) -> npt.NDArray[np.void]: ...
    @property
    def targets(self) -> npt.NDArray[np.int32] | None: ...
    @property
    def used_count(self) -> int: ...
    metres_per_unit: float
    seconds_per_frame: float
    @property
    def measurement_areas(self) -> list[list[tuple[float, float]]]: ...
    @measurement_areas.setter
    def measurement_areas(self, areas: Sequence[Sequence[tuple[float, float]]]) -> None: ...
    @property
    def measurement_lines(self) -> list[tuple[tuple[float, float], tuple[float, float]]]: ...
    @measurement_lines.setter
    def measurement_lines(self, lines: Sequence[tuple[tuple[float, float],
                                                      tuple[float, float]]]) -> None: ...
    def record(self, frames: int, *, trajectory: _Path | None = None,
               signals: _Path | None = None, every: int = 1, seed: int | None = None,
               noise: bool = True, resume: bool = False) -> None: ...
    def save(self, path: _Path) -> None: ...
    def to_json(self) -> str: ...
    def set_up(self, seed: int | None = None, noise: bool = True) -> None: ...
    def step(self, frames: int = 1) -> None: ...
    @overload
    def run(self, frames: int, *, seed: int | None = None, noise: bool = True,
            signals: Literal[False] = False, resume: bool = False) -> Trajectory: ...
    @overload
    def run(self, frames: int, *, seed: int | None = None, noise: bool = True,
            signals: Literal[True], resume: bool = False) -> tuple[Trajectory, _Signals]: ...
    def picture(self, frames: int, path: _Path, *, seed: int | None = None, noise: bool = True,
                resume: bool = False, colour_by: str = "none", colour_range: str = "fixed",
                trails: bool = False, size: tuple[int, int] = (1080, 800)) -> None: ...
    def measure(self, frames: int, *, seed: int | None = None, noise: bool = True,
                resume: bool = False) -> dict[str, int | float | None]: ...
    def check(self) -> list[Problem]: ...
    def copy(self) -> Scene: ...
    def __copy__(self) -> Scene: ...
    def __deepcopy__(self, memo: Any) -> Scene: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> str | tuple[Any, ...]: ...

def load(path: _Path) -> Scene: ...
def default_scene() -> Scene: ...
def from_json(text: str) -> Scene: ...

MEASURE_TABLES: tuple[str, ...]

def measure(source: _Path | Scene | npt.NDArray[Any], *,
            areas: Sequence[Sequence[tuple[float, float]]] | None = None,
            lines: Sequence[tuple[tuple[float, float], tuple[float, float]]] | None = None,
            metres_per_unit: float | None = None, seconds_per_frame: float | None = None,
            cut_off: float | None = None, flow_window: float = 1.0, frames: int = 300,
            seed: int | None = None, noise: bool = True,
            dataframes: bool = False) -> dict[str, Any]: ...
