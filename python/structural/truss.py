"""The planar cantilever truss of latticemass, evaluated in-process.

Seven panels stand out from a wall: a straight chord of eight nodes on y = 0
(node 1 at the free tip, x = 7 panel lengths, node 14 on the wall), a shaped
chord of the six design nodes 3, 5, ..., 13 and node 15 on the wall at the
truss height. `evaluate` gives the values latticemass writes to weight.out,
trussplot.out and barradii.out for the same design, bit for bit: every number
comes from the compiled library. Units are metres, newtons, pascals and
kilograms; forces are positive in compression.
"""
import dataclasses
import enum

import numpy as np

from . import _models
from ._batch import (BatchResult, Member, allocate, batch_rows, layout_dtype, real_array,
                     thread_count)

_truss = _models.truss

NODES = _truss.NODES
BARS_COUNT = _truss.BARS_COUNT
DESIGN_NODES_COUNT = _truss.DESIGN_NODES_COUNT
LOADS = _truss.LOADS
ANGLES_COUNT = _truss.ANGLES_COUNT
OUTLINE_POINTS = _truss.OUTLINE_POINTS


def _table(values, dtype=np.int32):
    table = np.array(values, dtype=dtype)
    table.flags.writeable = False
    return table


#: First and second end node of bars 1 to 27 (1-based node numbers), 27 x 2.
BARS = _table(_truss.BARS)
#: Truss nodes of design nodes 1 to 6.
DESIGN_NODES = _table(_truss.DESIGN_NODES)
#: Nodes carrying loads 1 to 7 (load 1 at the free tip).
LOADED_NODES = _table(_truss.LOADED_NODES)
#: Supports on the wall: node 14 held in x and y, node 15 in x only.
PINNED_NODE = _truss.PINNED_NODE
ROLLER_NODE = _truss.ROLLER_NODE
SUPPORTS = _table(_truss.SUPPORTS)
#: Bars whose angles `angles` gives: the tip bar and the diagonals of panels 1-5.
ANGLE_BARS = _table(_truss.ANGLE_BARS)

ALLOWABLE_STRESS = _truss.ALLOWABLE_STRESS
MODULUS = _truss.MODULUS
DENSITY = _truss.DENSITY
TUBE_WALL = _truss.TUBE_WALL
MIN_RADIUS_FRACTION = _truss.MIN_RADIUS_FRACTION

#: The guards of the analysis that acted on a design, as flags of `guards`:
#: where a degenerate shape would divide by zero or take the root of a
#: negative number, the analysis put a fixed value in and went on.
Guard = enum.IntFlag("Guard", _truss.GUARDS, module=__name__)
Guard.__doc__ = "Flags of TrussResult.guards (0: no guard acted)."
ALL_GUARDS = Guard(_truss.ALL_GUARDS)

#: How a bar was sized: a solid rod, or a thin-walled tube whose reported
#: radius is the reference radius.
BarKind = enum.IntEnum("BarKind", _truss.BAR_KINDS, module=__name__)

#: The design of examples/truss/weight.inp: x and y factors of the design
#: nodes, panel length 1 m, height 1 m, seven loads of -5000 N.
EXAMPLE_NODES = _table([[6.5, 0.30], [5.5, 0.42], [4.5, 0.54], [3.5, 0.66], [2.5, 0.78],
                        [1.5, 0.90]], np.float32)
EXAMPLE_LOADS = _table([-5000.0] * LOADS, np.float32)

#: The library's Design and Result structs as NumPy structured dtypes: the
#: records evaluate fills are RESULT_DTYPE's; DESIGN_DTYPE lays out files of
#: raw Design structs.
DESIGN_DTYPE = _truss.DESIGN_DTYPE
RESULT_DTYPE = _truss.RESULT_DTYPE

#: The records derivatives fills: the library's Derivatives struct.
DERIVATIVES_DTYPE = layout_dtype(_truss.DERIVATIVES_FIELDS, _truss.DERIVATIVES_SIZE)

# About 1 ms of model work per thread: fewer designs and starting the thread
# costs more than it saves.
_DESIGNS_PER_THREAD = 512
# The derivatives cost about five evaluations.
_DERIVATIVES_PER_THREAD = _DESIGNS_PER_THREAD // 5
_MEMBERS = (Member("nodes", (DESIGN_NODES_COUNT, 2)), Member("panel_length", ()),
            Member("height", ()), Member("loads", (LOADS,)))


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
                                     and tube_unsettled replace none) and the weight
                                     and forces are finite
    """
    _fields = ("weight", "angles", "min_length", "max_length", "forces", "radii",
               "lengths", "node_positions", "outline", "guards", "kinds",
               "reference_radius", "inner_radii", "bar_weights", "equilibrium_residual",
               "sound")
    __slots__ = ()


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


@dataclasses.dataclass(frozen=True)
class Design:
    """One truss design as weight.inp holds it, or a batch of them: nodes of
    shape (..., 6, 2) (x and y factors of design nodes 1 to 6), panel length
    and height (m), loads of shape (..., 7) (N along y, load 1 at the tip)."""
    nodes: np.ndarray
    panel_length: np.ndarray = np.float32(1.0)
    height: np.ndarray = np.float32(1.0)
    loads: np.ndarray = dataclasses.field(default_factory=lambda: EXAMPLE_LOADS)

    def __post_init__(self):
        for member in _MEMBERS:
            value = real_array(getattr(self, member.name), member).astype(np.float32)
            object.__setattr__(self, member.name, value)

    def evaluate(self, threads=None):
        return evaluate(self.nodes, self.panel_length, self.height, self.loads,
                        threads=threads)


def evaluate(nodes, panel_length=1.0, height=1.0, loads=EXAMPLE_LOADS, threads=None):
    """Evaluates the truss for every design of a batch.

    nodes: array-like of shape (6, 2) or (..., 6, 2), the x and y factors of
    design nodes 1 to 6; panel_length, height: numbers or arrays over the
    batch; loads: shape (7,) or (..., 7), by default those of the example
    input. All are broadcast together and converted to single precision as
    latticemass reads them.
    threads: None for one thread on small batches and up to one per core on
    large ones; 0 for one per core; else the number of threads.

    Returns a TrussResult over the batch shape. The interpreter lock is
    released while the library works."""
    shape, rows = batch_rows(_MEMBERS, (nodes, panel_length, height, loads))
    results, records = allocate(RESULT_DTYPE, shape)
    _truss.evaluate(*rows, results, thread_count(threads, len(results), _DESIGNS_PER_THREAD))
    return TrussResult._from_records(records)


def derivatives(nodes, panel_length=1.0, height=1.0, loads=EXAMPLE_LOADS, threads=None):
    """The truss in double precision and its exact first derivatives by the 21
    design values, for every design of a batch: the same formulas as
    evaluate in the same order without its rounding to single precision, so
    that the values are smooth functions of the design (piecewise: see
    docs/models.md) whose partials these are.

    nodes, panel_length, height, loads: as for evaluate, but kept in double
    precision (float64; other real types are converted to it). threads: as
    for evaluate.

    Returns a TrussDerivatives over the batch shape. The interpreter lock is
    released while the library works."""
    shape, rows = batch_rows(_MEMBERS, (nodes, panel_length, height, loads),
                             np.dtype(np.float64))
    results, records = allocate(DERIVATIVES_DTYPE, shape)
    _truss.derivatives(*rows, results,
                       thread_count(threads, len(results), _DERIVATIVES_PER_THREAD))
    return TrussDerivatives._from_records(records)


from ._problems import TrussProblem as Problem  # noqa: E402  (the problem needs this module's names)
