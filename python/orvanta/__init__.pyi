# Type stub of the package orvanta for editors and type checkers.
import os
from typing import Callable, Iterable, Optional, Sequence, TextIO, Tuple, Union

import numpy
import numpy.typing
import pandas

__all__ = ["Model", "Result", "SensorModel", "generate", "read", "read_lp", "report", "solve",
           "solve_series"]

_Path = Union[str, bytes, os.PathLike]

__version__: str

class Model:
    """A packing problem over a dense 0/1 matrix, immutable once built."""

    def __init__(self, matrix: numpy.typing.ArrayLike, right_parts: numpy.typing.ArrayLike) -> None:
        """Rows x columns cells of 0/1 (bool, integer or float dtype, 1 to 5000 of each) and one right
        part per row (0 to 2147483647). ValueError/TypeError name the first offending input."""
    @staticmethod
    def test_model() -> "Model":
        """The library's 1000 x 1000 test model."""
    @property
    def rows(self) -> int: ...
    @property
    def columns(self) -> int: ...
    @property
    def ones(self) -> int: ...
    @property
    def file(self) -> Optional[str]:
        """The file the model was read from (read_lp or read), or None."""
    @property
    def matrix(self) -> numpy.ndarray:
        """A copy of the cells: int8, rows x columns."""
    @property
    def right_parts(self) -> numpy.ndarray:
        """A copy of the right parts: int64, one per row."""
    def write_lp(self, series: int, experiment: int, folder: _Path = ".") -> str:
        """Writes folder/output/WSN_SS_EEE.LP and returns its path."""
    def write_mps(self, path: _Path, integer: bool = True) -> None:
        """Writes an MPS file as orvanta-solve --export-mps does (gzip for ".gz"), whole or not at
        all; OSError 'cannot write PATH: REASON' if not."""
    def write_lp_standard(self, path: _Path, integer: bool = True) -> None:
        """Writes an LP file of other solvers as orvanta-solve --export-lp does (gzip for ".gz"),
        whole or not at all."""
    def write(self, path: _Path, integer: bool = True) -> None:
        """write_mps for names ending in .mps or .mps.gz, write_lp_standard for .lp or .lp.gz;
        ValueError for any other name."""

class Result:
    """What a solve found."""

    @property
    def x(self) -> Optional[numpy.ndarray]:
        """int64 values (integer variant) or float64 values, one per column; None without."""
    @property
    def objective(self) -> Optional[Union[int, float]]:
        """The exact sum of x (int for the integer variant); None without values."""
    @property
    def status(self) -> str:
        """'optimal', 'gap', 'time_limit', 'node_limit', 'interrupted', 'infeasible', 'unbounded' or
        'failed'."""
    @property
    def bound(self) -> float: ...
    @property
    def gap(self) -> float: ...
    @property
    def seconds(self) -> float: ...
    @property
    def nodes(self) -> int: ...
    @property
    def message(self) -> Optional[str]:
        """The library's failure line, or None."""
    @property
    def variant(self) -> str:
        """'int' or 'float'."""
    def as_dict(self) -> dict:
        """file, variant, rows, columns, ones, objective, status, bound, gap, seconds, nodes,
        threads, time_limit, node_limit, gap_limit, version: the columns of orvanta-solve --csv."""

def read(path: _Path) -> Model:
    """Reads any model file orvanta-solve reads (LP text, MPS, free MPS, LP of other solvers, .gz),
    chosen as it chooses; ValueError/OSError with the line orvanta-solve prints if not."""

def read_lp(path: _Path) -> Model:
    """Reads an LP text file as write_lp writes it; ValueError 'PATH:LINE:COLUMN: ...' if not."""

def solve(
    model: Model,
    integer: bool = True,
    time_limit: Optional[float] = None,
    gap: Optional[float] = None,
    absolute_gap: Optional[float] = None,
    threads: int = 1,
    progress: Optional[Callable[[float, Optional[float], float, int], bool]] = None,
    node_limit: Optional[int] = None,
) -> Result:
    """Solves the model (the integer variant unless integer=False) and returns a Result."""

class SensorModel(Model):
    """A generated sensor-network model: a Model with its name and parameters."""

    name: str
    """WSN_SS_EEE.LP, the name of its LP text file."""
    params: dict
    """series, experiment, sensors, covers, targets, radius, battery_low, battery_high, base_seed,
    seed: the columns of orvanta-generate's manifest."""

def generate(
    sensors: int = 1000,
    covers: Optional[int] = None,
    targets: int = 30,
    radius: Optional[float] = None,
    battery: Tuple[int, int] = (1, 20),
    seed: int = 1,
    series: int = 1,
    count: int = 1,
    first: int = 0,
    folder: Optional[_Path] = None,
) -> list[SensorModel]:
    """The models of orvanta-generate for these options; with folder, its files too."""

def solve_series(
    models: Iterable[Union[Model, _Path]],
    variants: Sequence[str] = ("float", "int"),
    jobs: int = 1,
    time_limit: Optional[float] = None,
    node_limit: Optional[int] = None,
    threads: int = 1,
    gap: Optional[float] = None,
    progress: Union[bool, TextIO] = True,
    progress_every: float = 5.0,
) -> pandas.DataFrame:
    """Solves every model in the variants on jobs threads: one row per model, attrs["run"]."""

def report(table: pandas.DataFrame, out: _Path = "report",
           title: str = "Sensor-network lifetime study") -> str:
    """Writes out/index.html with the summary per size, the figures and the run record."""
