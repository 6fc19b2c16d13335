# structural._models.files: the programs' input files read by the programs'
# own reading; structural.files is the interface.
from typing import Optional

import numpy as np
import numpy.typing as npt

def read_beam_input(path: bytes) -> tuple[
        int, str, Optional[tuple[npt.NDArray[np.float32], npt.NDArray[np.float32]]]]: ...

def read_truss_input(path: bytes) -> tuple[
        int, str, Optional[tuple[npt.NDArray[np.float32], float, float, npt.NDArray[np.float32]]]]: ...
