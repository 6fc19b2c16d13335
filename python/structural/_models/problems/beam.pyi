# structural._models.problems.beam: the beam's problem over 10 sizes.
from typing import Final

import numpy as np
import numpy.typing as npt

VARIABLES: Final[int]
NAMES: Final[tuple[str, ...]]
LOWER: Final[tuple[float, ...]]
UPPER: Final[tuple[float, ...]]
START: Final[tuple[float, ...]]
CONSTRAINT_NAMES: Final[tuple[str, ...]]
CONSTRAINT_SCALES: Final[tuple[float, ...]]
OBJECTIVE_PATTERN: Final[tuple[bool, ...]]
CONSTRAINT_PATTERN: Final[tuple[tuple[bool, ...], ...]]
VALUES_DTYPE: Final[np.dtype[np.void]]
DERIVATIVES_DTYPE: Final[np.dtype[np.void]]

class Settings:
    """The box of a beam problem."""
    def __init__(self, lower: npt.NDArray[np.float64], upper: npt.NDArray[np.float64]) -> None: ...
    def evaluate(self, x: npt.NDArray[np.float64], values: npt.NDArray[np.void],
                 threads: int) -> None: ...
    def evaluate_one(self, x: npt.NDArray[np.float64]) -> npt.NDArray[np.void]: ...
    def derivatives(self, x: npt.NDArray[np.float64], values: npt.NDArray[np.void],
                    threads: int) -> None: ...
    def derivatives_one(self, x: npt.NDArray[np.float64]) -> npt.NDArray[np.void]: ...
