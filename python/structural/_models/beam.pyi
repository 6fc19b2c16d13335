# structural._models.beam: the stepped cantilever beam of the library.
from typing import Final

import numpy as np
import numpy.typing as npt

__all__ = ["SEGMENTS", "CONSTRAINTS", "SEGMENT_LENGTH", "TIP_LOAD", "MODULUS",
           "ALLOWABLE_STRESS", "ALLOWABLE_DEFLECTION", "DESIGN_DTYPE", "RESULT_DTYPE",
           "DESIGNS_PER_THREAD", "DESIGN_VALUES", "DERIVATIVES_DTYPE", "DERIVATIVES_PER_THREAD"]

SEGMENTS: Final[int]
CONSTRAINTS: Final[int]
SEGMENT_LENGTH: Final[float]
TIP_LOAD: Final[float]
MODULUS: Final[float]
ALLOWABLE_STRESS: Final[float]
ALLOWABLE_DEFLECTION: Final[float]
DESIGN_DTYPE: Final[np.dtype[np.void]]
RESULT_DTYPE: Final[np.dtype[np.void]]
DESIGN_VALUES: Final[int]
DERIVATIVES_DTYPE: Final[np.dtype[np.void]]
DESIGNS_PER_THREAD: Final[int]
DERIVATIVES_PER_THREAD: Final[int]

def evaluate(heights: npt.NDArray[np.float32], widths: npt.NDArray[np.float32],
             results: npt.NDArray[np.void], threads: int) -> None: ...

def derivatives(heights: npt.NDArray[np.float64], widths: npt.NDArray[np.float64],
                results: npt.NDArray[np.void], threads: int) -> None: ...
