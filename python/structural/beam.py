"""The stepped cantilever beam of stepspan, evaluated in-process.

Five rectangular segments of length 100, segment 1 at the clamped end, and a
tip load of 50000 at the free end of segment 5. `evaluate` gives the values
stepspan writes to BeamOut.txt for the same heights and widths, bit for bit:
every number comes from the compiled library.

>>> import structural
>>> r = structural.beam.evaluate([60, 55, 50, 45, 40], [3, 3, 3, 3, 3])
>>> float(r.volume)
75000.0
>>> r.constraints.shape
(21,)

The model's constants come from the library: SEGMENTS (5), CONSTRAINTS (21),
SEGMENT_LENGTH, TIP_LOAD, MODULUS, ALLOWABLE_STRESS, ALLOWABLE_DEFLECTION,
DESIGN_VALUES (10, the values derivatives differentiates by),
DESIGNS_PER_THREAD and DERIVATIVES_PER_THREAD (the fewest designs a thread
of a batch is started for), and
DESIGN_DTYPE, RESULT_DTYPE and DERIVATIVES_DTYPE, the library's Design,
Result and Derivatives structs as NumPy structured dtypes (the records
evaluate and derivatives fill; DESIGN_DTYPE lays out files of raw Design
structs).
"""
from __future__ import annotations

import dataclasses
from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _models, _problems
from ._batch import BatchResult, Member, allocate, batch_rows, convert, thread_count
from ._models.beam import *  # noqa: F401,F403  the constants listed above

_beam = _models.beam

#: What each of the 21 constraints measures, in the order of `constraints`.
#: stress and deflection are normalised (value over its limit, minus 1); the
#: others are in length units. A value is zero or negative when met.
CONSTRAINT_NAMES: tuple[str, ...] = _problems.BeamProblem.constraint_names


# The library's designs per thread (about 1 ms of model work): fewer and
# starting the thread costs more than it saves.
_DESIGNS_PER_THREAD = _beam.DESIGNS_PER_THREAD
_DERIVATIVES_PER_THREAD = _beam.DERIVATIVES_PER_THREAD
_MEMBERS = (Member("heights", (_beam.SEGMENTS,)), Member("widths", (_beam.SEGMENTS,)))


class BeamResult(BatchResult):
    """Results over a batch of shape `shape`, single precision:

    volume       (...)      sum of width x height x 100 over the segments
    constraints  (..., 21)  the 21 constraint values (see CONSTRAINT_NAMES)
    """
    _fields = ("volume", "constraints")
    __slots__ = ()
    volume: npt.NDArray[np.float32]
    constraints: npt.NDArray[np.float32]


class BeamDerivatives(BatchResult):
    """The double-precision model and its exact derivatives over a batch of
    shape `shape`, float64; the design values are heights 1-5 then widths 1-5:

    volume         (...)           volume, as evaluate's without its rounding
    constraints    (..., 21)       the 21 constraint values
    d_volume       (..., 10)       d volume / d design value
    d_constraints  (..., 21, 10)   d constraint i / d design value j
    """
    _fields = ("volume", "constraints", "d_volume", "d_constraints")
    __slots__ = ()
    volume: npt.NDArray[np.float64]
    constraints: npt.NDArray[np.float64]
    d_volume: npt.NDArray[np.float64]
    d_constraints: npt.NDArray[np.float64]


@dataclasses.dataclass(frozen=True, init=False)
class Design:
    """One beam design, or a batch of them: heights and widths of segments 1
    to 5 from the clamped end, as single-precision arrays of shape (..., 5),
    converted and checked as evaluate does."""
    heights: npt.NDArray[np.float32]
    widths: npt.NDArray[np.float32]

    def __init__(self, heights: npt.ArrayLike, widths: npt.ArrayLike) -> None:
        for member, value in zip(_MEMBERS, (heights, widths)):
            object.__setattr__(self, member.name, convert(value, member))

    def evaluate(self, threads: Optional[int] = None) -> BeamResult:
        return evaluate(self.heights, self.widths, threads=threads)


def evaluate(heights: npt.ArrayLike, widths: npt.ArrayLike,
             threads: Optional[int] = None) -> BeamResult:
    """Evaluates the beam for every design of a batch.

    heights, widths: array-likes of shape (5,) or (..., 5), broadcast against
    each other; converted to single precision as stepspan reads them. NaN
    and infinities are taken as they are; a finite value beyond single
    precision (above about 3.4028235e38 in size) is refused with a
    ValueError, as stepspan refuses it (status 64).
    threads: None for one thread on small batches and up to one per core on
    large ones; 0 for one per core; else the number of threads, of which a
    batch uses no more than it has designs. A count of threads beyond what
    this process's limits allow is refused with a ValueError; threads that
    still cannot start are done without, with the same results.

    Returns a BeamResult with volume of shape (...) and constraints of shape
    (..., 21), float32. The interpreter lock is released while the library
    works; Ctrl-C (KeyboardInterrupt) stops a long batch within a few
    hundredths of a second, leaving no thread at work.

    Raises ValueError or TypeError naming the argument that is refused."""
    shape, (h, w) = batch_rows(_MEMBERS, (heights, widths))
    results, records = allocate(_beam.RESULT_DTYPE, shape)
    _beam.evaluate(h, w, results, thread_count(threads, len(results), _DESIGNS_PER_THREAD))
    return BeamResult._from_records(records)


def derivatives(heights: npt.ArrayLike, widths: npt.ArrayLike,
                threads: Optional[int] = None) -> BeamDerivatives:
    """The beam in double precision and its exact first derivatives, for
    every design of a batch: the same formulas as evaluate in the same order,
    without its rounding to single precision, so that the values are smooth
    functions of the design whose partials these are.

    heights, widths: as for evaluate, but kept in double precision (float64;
    other real types are converted to it). threads: as for evaluate.

    Returns a BeamDerivatives over the batch shape. The interpreter lock is
    released while the library works, and Ctrl-C stops a long batch, as for
    evaluate. Raises ValueError or TypeError naming the argument that is
    refused (a finite value beyond double precision among them)."""
    shape, (h, w) = batch_rows(_MEMBERS, (heights, widths), np.dtype(np.float64))
    results, records = allocate(_beam.DERIVATIVES_DTYPE, shape)
    _beam.derivatives(h, w, results,
                      thread_count(threads, len(results), _DERIVATIVES_PER_THREAD))
    return BeamDerivatives._from_records(records)


Problem = _problems.BeamProblem
