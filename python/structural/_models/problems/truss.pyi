# structural._models.problems.truss: the truss's problem over the 12 design
# node factors.
from typing import Final

import numpy as np
import numpy.typing as npt

VARIABLES: Final[int]
NAMES: Final[tuple[str, ...]]
LOWER: Final[tuple[float, ...]]
UPPER: Final[tuple[float, ...]]
START: Final[tuple[float, ...]]
CONSTRAINT_NAMES: Final[tuple[str, ...]]
OBJECTIVE_PATTERN: Final[tuple[bool, ...]]
CONSTRAINT_PATTERN: Final[tuple[tuple[bool, ...], ...]]
VALUES_DTYPE: Final[np.dtype[np.void]]
DERIVATIVES_DTYPE: Final[np.dtype[np.void]]
DEFAULT_MARGINS: Final[tuple[float, float, float, float]]
DEFAULT_MIN_LENGTH: Final[float]
DEFAULT_LOADS: Final[tuple[float, ...]]

class Settings:
    """The fixed values, box, bounds and margins of a truss problem."""
    def __init__(self, panel_length: float, height: float, loads: npt.NDArray[np.float64],
                 min_length: float, max_length: float, height_margin: float, step_margin: float,
                 clearance_margin: float, shape_margin: float, lower: npt.NDArray[np.float64],
                 upper: npt.NDArray[np.float64]) -> None: ...
    def evaluate(self, x: npt.NDArray[np.float64], values: npt.NDArray[np.void],
                 threads: int) -> None: ...
    def evaluate_one(self, x: npt.NDArray[np.float64]) -> npt.NDArray[np.void]: ...
    def derivatives(self, x: npt.NDArray[np.float64], values: npt.NDArray[np.void],
                    threads: int) -> None: ...
    def derivatives_one(self, x: npt.NDArray[np.float64]) -> npt.NDArray[np.void]: ...
