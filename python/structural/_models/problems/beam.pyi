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
VALUES_DTYPE: Final[np.dtype[np.void]]

def evaluate(x: npt.NDArray[np.float64], values: npt.NDArray[np.void], threads: int) -> None: ...
def evaluate_one(x: npt.NDArray[np.float64]) -> npt.NDArray[np.void]: ...
