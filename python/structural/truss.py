"""The planar cantilever truss of latticemass, evaluated in-process.

Seven panels stand out from a wall: a straight chord of eight nodes on y = 0
(node 1 at the free tip, x = 7 panel lengths, node 14 on the wall), a shaped
chord of the six design nodes 3, 5, ..., 13 and node 15 on the wall at the
truss height. `evaluate` gives the values latticemass writes to weight.out,
trussplot.out and barradii.out for the same design, bit for bit: every number
comes from the compiled library. Units are metres, newtons, pascals and
kilograms; forces are positive in compression.

>>> import structural
>>> r = structural.truss.evaluate(structural.truss.EXAMPLE_NODES)
>>> r.forces.shape, r.guards == 0
((27,), True)

The model's constants and tables come from the library: NODES (15),
BARS_COUNT (27), DESIGN_NODES_COUNT (6), LOADS (7), ANGLES_COUNT (6),
OUTLINE_POINTS (28); read-only int32 tables of 1-based node and bar numbers:
BARS (27 x 2, the first and second end node of bars 1 to 27), DESIGN_NODES
(the truss nodes of design nodes 1 to 6), LOADED_NODES (the nodes of loads 1
to 7, load 1 at the free tip), SUPPORTS (PINNED_NODE 14, held in x and y;
ROLLER_NODE 15, held in x only), ANGLE_BARS (the bars whose angles `angles`
gives: the tip bar and the diagonals of panels 1 to 5), OUTLINE_NODES (the
node at each point of the plot path); the material and section data
ALLOWABLE_STRESS, MODULUS, DENSITY, TUBE_WALL and MIN_RADIUS_FRACTION;
SOUND_RESIDUAL (1e-3, the largest equilibrium_residual of a sound result);
DESIGN_VALUES (21, the values derivatives differentiates by);
DESIGNS_PER_THREAD and DERIVATIVES_PER_THREAD (the fewest designs a thread
of a batch is started for); and
DESIGN_DTYPE, RESULT_DTYPE and DERIVATIVES_DTYPE, the library's Design,
Result and Derivatives structs as NumPy structured dtypes.
"""
from __future__ import annotations

import dataclasses
import enum
from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _models, _problems
from ._batch import BatchResult, Member, allocate, batch_rows, convert, thread_count
from ._models.truss import *  # noqa: F401,F403  the constants and tables listed above

_truss = _models.truss

#: The guards of the analysis that acted on a design, as flags of `guards`:
#: where a degenerate shape would divide by zero or take the root of a
#: negative number, the analysis put a fixed value in and went on.
Guard = enum.IntFlag("Guard", _truss.GUARDS, module=__name__)  # type: ignore[misc]
Guard.__doc__ = "Flags of TrussResult.guards (0: no guard acted)."
ALL_GUARDS = Guard(_truss.ALL_GUARDS)

#: How a bar was sized: a solid rod, or a thin-walled tube whose reported
#: radius is the reference radius.
BarKind = enum.IntEnum("BarKind", _truss.BAR_KINDS, module=__name__)  # type: ignore[misc]


def _table(values: object) -> npt.NDArray[np.float32]:
    table = np.array(values, dtype=np.float32)
    table.flags.writeable = False
    return table


#: The design of examples/truss/weight.inp: x and y factors of the design
#: nodes, panel length 1 m, height 1 m, seven loads of -5000 N.
EXAMPLE_NODES = _table([[6.5, 0.30], [5.5, 0.42], [4.5, 0.54], [3.5, 0.66], [2.5, 0.78],
                        [1.5, 0.90]])
EXAMPLE_LOADS = _table([-5000.0] * _truss.LOADS)


# The library's designs per thread (about 1 ms of model work): fewer and
# starting the thread costs more than it saves.
_DESIGNS_PER_THREAD = _truss.DESIGNS_PER_THREAD
_DERIVATIVES_PER_THREAD = _truss.DERIVATIVES_PER_THREAD
_MEMBERS = (Member("nodes", (_truss.DESIGN_NODES_COUNT, 2)), Member("panel_length", ()),
            Member("height", ()), Member("loads", (_truss.LOADS,)))


class TrussResult(BatchResult):
    """Results over a batch of shape `shape`:

    weight            (...)          total weight of the sized bars, kg
    angles            (..., 6)       degrees, of bars ANGLE_BARS against the chord
    min_length        (...)          shortest bar, m, after the length floor
    max_length        (...)          longest bar, m
    forces            (..., 27)      axial force per bar, N, positive in compression
    radii             (..., 27)      rod: its radius; tube: the reference radius
    lengths           (..., 27)      bar lengths as sized, m
    node_positions    (..., 15, 2)   x, y of nodes 1 to 15 as the analysis placed them
    outline           (..., 28, 2)   the plot path of trussplot.out (design factors,
                                     y negated); consecutive points are the ends of
                                     one bar
    guards            (...)          uint32 Guard flags that acted, 0 for none
    kinds             (..., 27)      uint8 BarKind per bar
    reference_radius  (...)          largest rod radius of the first sizing pass, m
    inner_radii       (..., 27)      tube: its inner radius as sized, m; rod: 0
    bar_weights       (..., 27)      weight per bar, kg; weight is their sum in bar order
    equilibrium_residual (...)       largest force left over at a node by the forces
                                     and loads, over the largest |force| (about 1e-7
                                     when they balance)
    sound             (...)          bool: the four shape conditions of the statics
                                     hold, no guard replaced a value (vertical_angle
                                     and tube_unsettled replace none), the weight is
                                     finite and the forces balance (equilibrium_residual
                                     at most SOUND_RESIDUAL)
    """
    _fields = ("weight", "angles", "min_length", "max_length", "forces", "radii",
               "lengths", "node_positions", "outline", "guards", "kinds",
               "reference_radius", "inner_radii", "bar_weights", "equilibrium_residual",
               "sound")
    __slots__ = ()
    weight: npt.NDArray[np.float32]
    angles: npt.NDArray[np.float32]
    min_length: npt.NDArray[np.float32]
    max_length: npt.NDArray[np.float32]
    forces: npt.NDArray[np.float32]
    radii: npt.NDArray[np.float32]
    lengths: npt.NDArray[np.float32]
    node_positions: npt.NDArray[np.float32]
    outline: npt.NDArray[np.float32]
    guards: npt.NDArray[np.uint32]
    kinds: npt.NDArray[np.uint8]
    reference_radius: npt.NDArray[np.float32]
    inner_radii: npt.NDArray[np.float32]
    bar_weights: npt.NDArray[np.float32]
    equilibrium_residual: npt.NDArray[np.float32]
    sound: npt.NDArray[np.bool_]


class TrussDerivatives(BatchResult):
    """The double-precision model and its exact derivatives over a batch of
    shape `shape`, float64. The 21 design values, in weight.inp's order:
    x and y factors of design nodes 1 to 6 (0-11), panel length (12), height
    (13), loads 1 to 7 (14-20).

    weight, angles (..., 6), min_length, max_length, forces (..., 27),
    radii (..., 27), lengths (..., 27)
                   the values, as evaluate's without its rounding
    guards         uint32 Guard flags that acted in the double instance
    d_weight (..., 21), d_angles (..., 6, 21), d_min_length (..., 21),
    d_max_length (..., 21), d_forces, d_radii, d_lengths (..., 27, 21)
                   d value / d design value
    """
    _fields = ("weight", "angles", "min_length", "max_length", "forces", "radii", "lengths",
               "guards", "d_weight", "d_angles", "d_min_length", "d_max_length", "d_forces",
               "d_radii", "d_lengths")
    __slots__ = ()
    weight: npt.NDArray[np.float64]
    angles: npt.NDArray[np.float64]
    min_length: npt.NDArray[np.float64]
    max_length: npt.NDArray[np.float64]
    forces: npt.NDArray[np.float64]
    radii: npt.NDArray[np.float64]
    lengths: npt.NDArray[np.float64]
    guards: npt.NDArray[np.uint32]
    d_weight: npt.NDArray[np.float64]
    d_angles: npt.NDArray[np.float64]
    d_min_length: npt.NDArray[np.float64]
    d_max_length: npt.NDArray[np.float64]
    d_forces: npt.NDArray[np.float64]
    d_radii: npt.NDArray[np.float64]
    d_lengths: npt.NDArray[np.float64]


@dataclasses.dataclass(frozen=True, init=False)
class Design:
    """One truss design as weight.inp holds it, or a batch of them: nodes of
    shape (..., 6, 2) (x and y factors of design nodes 1 to 6), panel length
    and height (m), loads of shape (..., 7) (N along y, load 1 at the tip);
    single-precision arrays, converted and checked as evaluate does."""
    nodes: npt.NDArray[np.float32]
    panel_length: npt.NDArray[np.float32]
    height: npt.NDArray[np.float32]
    loads: npt.NDArray[np.float32]

    def __init__(self, nodes: npt.ArrayLike, panel_length: npt.ArrayLike = 1.0,
                 height: npt.ArrayLike = 1.0, loads: npt.ArrayLike = EXAMPLE_LOADS) -> None:
        for member, value in zip(_MEMBERS, (nodes, panel_length, height, loads)):
            object.__setattr__(self, member.name, convert(value, member))

    def evaluate(self, threads: Optional[int] = None) -> TrussResult:
        return evaluate(self.nodes, self.panel_length, self.height, self.loads,
                        threads=threads)


def evaluate(nodes: npt.ArrayLike, panel_length: npt.ArrayLike = 1.0,
             height: npt.ArrayLike = 1.0, loads: npt.ArrayLike = EXAMPLE_LOADS,
             threads: Optional[int] = None) -> TrussResult:
    """Evaluates the truss for every design of a batch.

    nodes: array-like of shape (6, 2) or (..., 6, 2), the x and y factors of
    design nodes 1 to 6; panel_length, height: numbers or arrays over the
    batch; loads: shape (7,) or (..., 7), by default those of the example
    input. All are broadcast together and converted to single precision as
    latticemass reads them. NaN and infinities are taken as they are; a
    finite value beyond single precision (above about 3.4028235e38 in size)
    is refused with a ValueError, as latticemass refuses it (status 64).
    threads: None for one thread on small batches and up to one per core on
    large ones; 0 for one per core; else the number of threads, of which a
    batch uses no more than it has designs. A count of threads beyond what
    this process's limits allow is refused with a ValueError; threads that
    still cannot start are done without, with the same results.

    Returns a TrussResult over the batch shape. The interpreter lock is
    released while the library works; Ctrl-C (KeyboardInterrupt) stops a
    long batch within a few hundredths of a second, leaving no thread at
    work.

    Raises ValueError or TypeError naming the argument that is refused."""
    shape, (xy, l, h, p) = batch_rows(_MEMBERS, (nodes, panel_length, height, loads))
    results, records = allocate(_truss.RESULT_DTYPE, shape)
    _truss.evaluate(xy, l, h, p, results, thread_count(threads, len(results), _DESIGNS_PER_THREAD))
    return TrussResult._from_records(records)


def derivatives(nodes: npt.ArrayLike, panel_length: npt.ArrayLike = 1.0,
                height: npt.ArrayLike = 1.0, loads: npt.ArrayLike = EXAMPLE_LOADS,
                threads: Optional[int] = None) -> TrussDerivatives:
    """The truss in double precision and its exact first derivatives by the 21
    design values, for every design of a batch: the same formulas as
    evaluate in the same order without its rounding to single precision, so
    that the values are smooth functions of the design (piecewise: see
    docs/models.md) whose partials these are.

    nodes, panel_length, height, loads: as for evaluate, but kept in double
    precision (float64; other real types are converted to it). threads: as
    for evaluate.

    Returns a TrussDerivatives over the batch shape. The interpreter lock is
    released while the library works, and Ctrl-C stops a long batch, as for
    evaluate. Raises ValueError or TypeError naming the argument that is
    refused (a finite value beyond double precision among them)."""
    shape, (xy, l, h, p) = batch_rows(_MEMBERS, (nodes, panel_length, height, loads),
                                      np.dtype(np.float64))
    results, records = allocate(_truss.DERIVATIVES_DTYPE, shape)
    _truss.derivatives(xy, l, h, p, results,
                       thread_count(threads, len(results), _DERIVATIVES_PER_THREAD))
    return TrussDerivatives._from_records(records)


class Problem(_problems.TrussProblem):
    __doc__ = _problems.TrussProblem.__doc__

    def design(self, x: npt.ArrayLike) -> Design:
        """The Design of vector(s) x (..., 12): the node factors rounded to
        single precision, with the problem's panel length, height and loads."""
        v = self._vectors(x)
        return Design(v.reshape(v.shape[:-1] + (_truss.DESIGN_NODES_COUNT, 2)), self.panel_length,
                      self.height, self.loads)
