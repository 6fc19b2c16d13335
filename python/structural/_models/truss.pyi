# structural._models.truss: the planar cantilever truss of the library.
from typing import Final

import numpy as np
import numpy.typing as npt

__all__ = ["NODES", "BARS_COUNT", "DESIGN_NODES_COUNT", "LOADS", "ANGLES_COUNT",
           "OUTLINE_POINTS", "BARS", "DESIGN_NODES", "LOADED_NODES", "PINNED_NODE",
           "ROLLER_NODE", "SUPPORTS", "ANGLE_BARS", "OUTLINE_NODES", "ALLOWABLE_STRESS",
           "MODULUS", "DENSITY", "TUBE_WALL", "MIN_RADIUS_FRACTION", "SOUND_RESIDUAL",
           "DESIGN_DTYPE", "RESULT_DTYPE", "DESIGNS_PER_THREAD", "DESIGN_VALUES",
           "DERIVATIVES_DTYPE", "DERIVATIVES_PER_THREAD"]

NODES: Final[int]
BARS_COUNT: Final[int]
DESIGN_NODES_COUNT: Final[int]
LOADS: Final[int]
ANGLES_COUNT: Final[int]
OUTLINE_POINTS: Final[int]
BARS: Final[npt.NDArray[np.int32]]
DESIGN_NODES: Final[npt.NDArray[np.int32]]
LOADED_NODES: Final[npt.NDArray[np.int32]]
PINNED_NODE: Final[int]
ROLLER_NODE: Final[int]
SUPPORTS: Final[npt.NDArray[np.int32]]
ANGLE_BARS: Final[npt.NDArray[np.int32]]
OUTLINE_NODES: Final[npt.NDArray[np.int32]]
ALLOWABLE_STRESS: Final[float]
MODULUS: Final[float]
DENSITY: Final[float]
TUBE_WALL: Final[float]
MIN_RADIUS_FRACTION: Final[float]
SOUND_RESIDUAL: Final[float]
DESIGN_DTYPE: Final[np.dtype[np.void]]
RESULT_DTYPE: Final[np.dtype[np.void]]
DESIGN_VALUES: Final[int]
DERIVATIVES_DTYPE: Final[np.dtype[np.void]]
DESIGNS_PER_THREAD: Final[int]
DERIVATIVES_PER_THREAD: Final[int]

# Not re-exported: the package builds its Guard and BarKind enumerations and
# ALL_GUARDS flag from these.
GUARDS: Final[list[tuple[str, int]]]
ALL_GUARDS: Final[int]
BAR_KINDS: Final[list[tuple[str, int]]]

def evaluate(nodes: npt.NDArray[np.float32], panel_length: npt.NDArray[np.float32],
             height: npt.NDArray[np.float32], loads: npt.NDArray[np.float32],
             results: npt.NDArray[np.void], threads: int) -> None: ...

def derivatives(nodes: npt.NDArray[np.float64], panel_length: npt.NDArray[np.float64],
                height: npt.NDArray[np.float64], loads: npt.NDArray[np.float64],
                results: npt.NDArray[np.void], threads: int) -> None: ...
