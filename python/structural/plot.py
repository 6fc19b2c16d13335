"""Pictures of a design and its result, drawn with matplotlib (imported only
when a picture is asked for).

truss(design, result) draws the truss from the result's node positions and
the bar table; beam(design, result) draws the five segments in elevation and
plan. Both return the matplotlib objects they made, so that a caller can
restyle or save them (picture.figure.savefig(...)).
"""
from __future__ import annotations

import dataclasses
import textwrap
from typing import Any, Callable, Optional

import numpy as np
import numpy.typing as npt

from . import beam as _beam
from . import truss as _truss
from ._batch import BatchResult

#: The colours of the scales: compression and tension at the ends of the
#: truss's force scale; the beam's slack, at-the-limit and exceeded colours.
COMPRESSION = "tab:red"
TENSION = "tab:blue"
NO_FORCE = "0.6"  # zero, or NaN from a degenerate design
SLACK = "#2c7fb8"      # a met constraint, the paler the more slack
AT_LIMIT = "#08306b"   # a met constraint at its limit
EXCEEDED = "#d7301f"   # an exceeded constraint, the darker the further
FAR_EXCEEDED = "#67000d"
NO_VALUE = "0.55"      # NaN

# Line widths in points: the thinnest bar, and what the thickest adds.
_THINNEST = 0.8
_WIDTH_RANGE = 7.2


@dataclasses.dataclass
class TrussPicture:
    """What truss() drew: bars[i] is the line of bar i + 1 (Line2D), from its
    first to its second end node, as wide as the bar's outer diameter;
    bores[i] the pale line inside a tube's wall (None for a rod); `widths`
    the outer diameters (m) the line widths stand for; `bar_labels` the bar
    labels (Annotation; bar numbers and force values) in bar order, and the
    values of the bars beyond the colour scale (`outliers`, bar indices),
    which are always labelled; `load_labels` each load's magnitude beside
    its arrow; `reasons` why the design is not sound (empty when it is)."""
    figure: Any  # matplotlib's objects: Figure, Axes, Line2D, Annotation, Legend, Colorbar
    ax: Any
    bars: list[Any]
    supports: list[Any]  # Line2D markers: the pinned node, the roller node
    loads: list[Any]  # one arrow (Annotation) per non-zero load, from its node, in load order
    legend: Any
    bar_labels: list[Any]
    node_labels: list[Any]
    colorbar: Any = None
    widths: Optional[npt.NDArray[np.float64]] = None
    bores: list[Any] = dataclasses.field(default_factory=list)
    load_labels: list[Any] = dataclasses.field(default_factory=list)
    outliers: list[int] = dataclasses.field(default_factory=list)
    reasons: list[str] = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class BeamPicture:
    """What beam() drew: elevation[k] and plan[k] are the rectangles
    (Rectangle patches) of segment k + 1 in the two views; `deflection` the
    deflected axis (Line2D); `constraints` the bars (Rectangle patches) of
    the 21 constraints in the order of CONSTRAINT_NAMES."""
    figure: Any  # matplotlib's objects: Figure, Axes, Rectangle, Colorbar, Annotation, Line2D
    ax: Any  # the elevation's axes
    elevation: list[Any]
    plan: list[Any]
    colorbar: Any
    load: Any  # the tip load's arrow
    plan_ax: Any = None
    deflection_ax: Any = None
    deflection: Any = None
    constraints_ax: Any = None
    constraints: Optional[list[Any]] = None


def _axes(ax: Any, size: tuple[float, float]) -> Any:
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt
    return plt.subplots(figsize=size, layout="constrained")[1]


def _one(result: Any, kind: type[BatchResult]) -> None:
    if not isinstance(result, kind):
        raise TypeError(f"result must be a {kind.__name__}, got {type(result).__name__}")
    if result.shape != ():
        raise ValueError(f"a picture shows one design; the result has batch shape "
                         f"{result.shape} (index it first, e.g. result[i])")


def force_colour(force: float) -> str:
    """The colour of a bar carrying `force` by its sign alone."""
    return COMPRESSION if force > 0 else TENSION if force < 0 else NO_FORCE


def bar_areas(result: _truss.TrussResult) -> npt.NDArray[np.float64]:
    """Cross-section area of each bar of a TrussResult of one design, m²: a
    rod's pi r², a tube's wall pi (2 a t + t²) from its inner radius a
    (inner_radii)."""
    radii = np.asarray(result.radii, dtype=np.float64)
    tube = np.asarray(result.kinds) == int(_truss.BarKind["tube"])
    inner = np.asarray(result.inner_radii, dtype=np.float64)
    t = float(_truss.TUBE_WALL)
    return np.where(tube, np.pi * (2 * inner * t + t * t), np.pi * radii ** 2)


#: A bar whose |value| passes this many times the 75th percentile of the
#: bars' non-zero |values| lies beyond the colour scale, which then ends at
#: the largest of the others: one huge force (a thin tip triangle's
#: meganewtons) leaves the others readable. The heaviest bar of a
#: well-shaped design is typically 2.6 times that percentile, in 99 of 100
#: within 9 times.
OUTLIER_FACTOR = 8.0


def _force_scale(values: npt.NDArray[np.float64]) -> tuple[Any, Any, float]:
    """The symmetric colour scale of the bars' values: (norm, cmap, top),
    top the end of the scale: the largest |value| within OUTLIER_FACTOR
    times the 75th percentile of the non-zero |values|."""
    from matplotlib import colors
    finite = np.abs(values[np.isfinite(values)])
    finite = finite[finite > 0]
    top = float(finite.max()) if len(finite) else 1.0
    if len(finite):
        top = float(finite[finite <= OUTLIER_FACTOR * float(np.percentile(finite, 75))].max())
    cmap = colors.LinearSegmentedColormap.from_list(
        "force", [TENSION, "0.8", COMPRESSION]).with_extremes(bad=NO_FORCE)
    return colors.Normalize(-top, top), cmap, top


_REPLACING_GUARDS = ("tip_on_chord", "lever_floor", "area_floor", "length_floor")


def unsound_reasons(result: _truss.TrussResult) -> list[str]:
    """Why a TrussResult of one design is not sound, one phrase per broken
    condition of TrussResult.sound (empty for a sound one): the guards that
    replaced a value, a weight that is not finite, the shape conditions
    (from the node positions, as the library checks them) and forces that do
    not balance (equilibrium_residual above SOUND_RESIDUAL)."""
    _one(result, _truss.TrussResult)
    reasons = []
    guards = int(result.guards)
    acted = [name for name in _REPLACING_GUARDS if guards & int(_truss.Guard[name])]
    if acted:
        reasons.append("guard " + ", ".join(acted) + " replaced a value")
    if not np.isfinite(float(result.weight)):
        reasons.append("weight not finite")
    xy = np.asarray(result.node_positions, dtype=np.float64)
    x, y = xy[:, 0], xy[:, 1]
    design_nodes = list(_truss.DESIGN_NODES)
    for k, node in enumerate(design_nodes):
        following = design_nodes[k + 1] if k + 1 < len(design_nodes) else _truss.ROLLER_NODE
        if not y[node - 1] > 0:
            reasons.append(f"design node {k + 1} not above the chord")
        if not x[node - 1] - x[following - 1] > 0:
            reasons.append(f"design node {k + 1} not outboard of node {following}")

    def cross(a: int, b: int, c: int) -> float:
        abx, aby = x[b - 1] - x[a - 1], y[b - 1] - y[a - 1]
        acx, acy = x[c - 1] - x[a - 1], y[c - 1] - y[a - 1]
        return float(abx * acy - aby * acx)
    if not cross(2, 1, 3) > 0:
        reasons.append("tip triangle flat or turned over")
    for k in range(1, len(design_nodes) + 1):
        if not cross(2 * k, 2 * k + 1, 2 * k + 3) > 0:
            reasons.append(f"panel {k}: chord node {2 * k} not below its shaped chord")
    residual = float(result.equilibrium_residual)
    if not residual <= float(_truss.SOUND_RESIDUAL):
        reasons.append(f"forces do not balance: residual {residual:.2g} of the largest "
                       f"(sound up to {float(_truss.SOUND_RESIDUAL):g})")
    if not reasons and not bool(result.sound):
        reasons.append("not sound")
    return reasons


def _quantity(value: float, unit: str) -> str:
    """A force in kN, or MN from 1000 kN on."""
    if not np.isfinite(value):
        return "NaN" if np.isnan(value) else f"{value}"
    if abs(value) >= 1e6:
        return f"{value / 1e6:.3g} M{unit}"
    return f"{value / 1000:.3g} k{unit}"


def truss(design: _truss.Design | npt.ArrayLike, result: _truss.TrussResult, ax: Any = None,
          bar_numbers: bool = False, node_numbers: bool = False,
          forces: bool = False, colour: str = "force") -> TrussPicture:
    """Draws the truss of `result` (a TrussResult of one design): each bar
    from its end nodes' positions, as wide as its outer diameter on one
    scale (the thickest bar 8 points wide): a rod solid, a tube as a tube,
    its wall in the bar's colour around a pale bore (the 1 mm wall drawn at
    least a point wide). Bars are coloured by signed force (colour="force",
    N) or utilisation (colour="utilisation", axial stress over the
    allowable stress), compression red and tension blue, on a colour scale
    that leaves out a bar beyond OUTLIER_FACTOR times the 75th percentile of
    the |values|: such a bar is drawn at the scale's end, marked with a
    dotted core and labelled with its value. The supports and the loads of `design` (a
    structural.truss.Design, or the nodes array of one with the example's
    loads) are marked, each load with its magnitude; bar numbers, force
    values (kN) and node numbers on request, moved apart where they would
    touch. The title says whether the design is sound, and if not, why
    (unsound_reasons). Returns a TrussPicture."""
    from matplotlib import cm
    from matplotlib.legend_handler import HandlerTuple
    from matplotlib.lines import Line2D

    if not isinstance(design, _truss.Design):
        design = _truss.Design(design)
    _one(result, _truss.TrussResult)
    if colour not in ("force", "utilisation"):
        raise ValueError(f"colour must be 'force' or 'utilisation', got {colour!r}")
    ax = _axes(ax, (11, 5))
    positions = np.asarray(result.node_positions, dtype=np.float64)
    force = np.asarray(result.forces, dtype=np.float64)
    tube = np.asarray(result.kinds) == int(_truss.BarKind["tube"])
    wall = float(_truss.TUBE_WALL)
    with np.errstate(invalid="ignore", divide="ignore"):
        areas = bar_areas(result)
        utilisation = force / (areas * float(_truss.ALLOWABLE_STRESS))
        inner = np.asarray(result.inner_radii, dtype=np.float64)
        outer = np.where(tube, 2 * (inner + wall), 2 * np.asarray(result.radii, dtype=np.float64))
    shown = force if colour == "force" else utilisation
    norm, cmap, top = _force_scale(shown)
    outliers = [i for i in range(len(shown)) if np.isfinite(shown[i]) and abs(shown[i]) > top]
    # The width scale ends at the thickest bar on the colour scale: a bar
    # beyond that scale, sized for its huge force, is drawn as wide as the
    # end, so that the others keep their widths.
    on_scale = np.isfinite(outer) & (outer > 0)
    on_scale[outliers] = False
    finite = outer[on_scale]
    thickest = float(finite.max()) if len(finite) else 0.0
    wider = bool(np.nanmax(outer, initial=0.0) > thickest) if thickest > 0 else False
    scale = _WIDTH_RANGE / thickest if thickest > 0 else 0.0  # points per metre

    bars, bores = [], []
    for i, (first, second) in enumerate(_truss.BARS):
        ends = positions[[first - 1, second - 1]]
        width = _THINNEST + (min(scale * outer[i], _WIDTH_RANGE) if np.isfinite(outer[i]) else 0.0)
        value = shown[i]
        tint = cmap(norm(value)) if np.isfinite(value) and value != 0 else NO_FORCE
        # A tube's wall: its own thickness on the scale, at least 1.2 points,
        # and a bore at least a point wide, so that every tube reads as one.
        rim = max(scale * wall, 1.2)
        if tube[i]:
            width = max(width, 2 * rim + 1.0)
        (line,) = ax.plot(ends[:, 0], ends[:, 1], color=tint, linewidth=width,
                          solid_capstyle="butt", zorder=2)
        bars.append(line)
        bore = None
        if tube[i]:
            (bore,) = ax.plot(ends[:, 0], ends[:, 1], color=_pale(tint),
                              linewidth=width - 2 * rim, solid_capstyle="butt", zorder=2.1)
        bores.append(bore)
        if i in outliers:
            ax.plot(ends[:, 0], ends[:, 1], color="k", linewidth=1.0, linestyle=(0, (1, 1.5)),
                    zorder=2.2)

    pinned, roller = positions[_truss.PINNED_NODE - 1], positions[_truss.ROLLER_NODE - 1]
    supports = [ax.plot(*pinned, marker="^", markersize=12, color="k", linestyle="none",
                        zorder=3, label=f"pinned support (node {_truss.PINNED_NODE})")[0],
                ax.plot(*roller, marker="o", markersize=9, markerfacecolor="w", color="k",
                        linestyle="none", zorder=3,
                        label=f"roller support (node {_truss.ROLLER_NODE})")[0]]

    # Each load is an arrow from its node in the load's direction, the largest
    # 0.3 times the truss's height (or a panel's length, a seventh of its
    # length, for a flat one) long, its magnitude at its head.
    loads = np.asarray(design.loads, dtype=np.float64)
    placed = positions[np.isfinite(positions).all(axis=1)]
    extent = np.ptp(placed, axis=0) if len(placed) else np.ones(2)
    reach = 0.3 * (extent[1] if extent[1] > 0 else extent[0] / 7 if extent[0] > 0 else 1.0)
    largest = np.nanmax(np.abs(loads)) if np.isfinite(loads).any() else 0.0
    arrows, load_labels = [], []
    for load, node in zip(loads, _truss.LOADED_NODES):
        if not np.isfinite(load) or load == 0 or not np.isfinite(positions[node - 1]).all():
            continue
        tail = positions[node - 1]
        head = tail + [0.0, reach * load / largest]
        arrows.append(ax.annotate("", xy=head, xytext=tail, zorder=4,
                                  arrowprops=dict(arrowstyle="-|>", color="tab:green",
                                                  shrinkA=0, shrinkB=0)))
        load_labels.append(ax.annotate(_quantity(abs(load), "N"), head,
                                       xytext=(0, -9 if load < 0 else 9),
                                       textcoords="offset points", fontsize=7, ha="center",
                                       va="center", color="darkgreen", zorder=5))

    bar_labels = []
    for i, (first, second) in enumerate(_truss.BARS):
        ends = positions[[first - 1, second - 1]]
        if not np.isfinite(ends).all() or not (bar_numbers or forces or i in outliers):
            continue
        parts = [str(i + 1)] if bar_numbers else []
        if forces or i in outliers:
            parts.append(_quantity(force[i], "N") if colour == "force" or forces
                         else f"{shown[i]:.3g}")
        text = ": ".join(parts) + (" (off scale)" if i in outliers else "")
        bar_labels.append(ax.annotate(text, ends.mean(axis=0), xytext=(0, 0),
                                      textcoords="offset points", fontsize=7, ha="center",
                                      va="center", zorder=5,
                                      fontweight="bold" if i in outliers else "normal",
                                      bbox=dict(boxstyle="round,pad=0.15", fc="w",
                                                ec="k" if i in outliers else "0.7", lw=0.5,
                                                alpha=0.9)))
    node_labels = []
    if node_numbers:
        for n, (x, y) in enumerate(positions, 1):
            if np.isfinite([x, y]).all():
                node_labels.append(ax.annotate(str(n), (x, y), xytext=(5, 5),
                                               textcoords="offset points", fontsize=8,
                                               zorder=6, color="0.2"))

    colorbar = ax.figure.colorbar(
        cm.ScalarMappable(norm=norm, cmap=cmap), ax=ax, shrink=0.85,
        extend="both" if outliers else "neither",
        label=("axial force, N (+ compression, - tension)" if colour == "force" else
               "utilisation: stress / allowable (+ compression)")
        + ("\nbeyond the ends: off scale, labelled" if outliers else ""))
    sample = "0.35"
    handles: list[Any] = [
        Line2D([], [], color=sample, linewidth=6, solid_capstyle="butt", label="rod: solid"),
        (Line2D([], [], color=sample, linewidth=6, solid_capstyle="butt"),
         Line2D([], [], color=_pale(sample), linewidth=4, solid_capstyle="butt")),
    ]
    labels = ["rod: solid", f"tube: wall ({wall * 1000:g} mm) around a pale bore"]
    for f in (1.0, 0.5, 0.1):
        handles.append(Line2D([], [], color=sample, linewidth=_THINNEST + _WIDTH_RANGE * f,
                              solid_capstyle="butt"))
        labels.append(f"outer diameter {thickest * 1000 * f:.3g} mm"
                      + (" and more" if wider and f == 1.0 else ""))
    handles += supports
    labels += [h.get_label() for h in supports]
    if arrows:
        handles.append(Line2D([], [], color="tab:green", marker=r"$\downarrow$", linestyle="none",
                              markersize=10))
        labels.append("load, from its node")
    if outliers:
        handles.append(Line2D([], [], color="k", linewidth=1.0, linestyle=(0, (1, 1.5))))
        labels.append("beyond the colour scale")
    legend = ax.legend(handles, labels, loc="upper center", bbox_to_anchor=(0.5, -0.14),
                       ncol=3, fontsize=7, frameon=False,
                       handler_map={tuple: HandlerTuple(ndivide=None, pad=0)})
    ax.set_aspect("equal", adjustable="datalim")
    ax.margins(0.08)
    ax.set_xlabel("x, m")
    ax.set_ylabel("y, m")
    reasons = unsound_reasons(result)
    state = ", sound" if not reasons else ", NOT SOUND:\n" + textwrap.fill("; ".join(reasons), 90)
    ax.set_title(f"truss: weight {float(result.weight):.6g} kg{state}",
                 color="k" if not reasons else FAR_EXCEEDED)
    _separate(ax, bar_labels + node_labels + load_labels, positions)
    return TrussPicture(ax.figure, ax, bars, supports, arrows, legend, bar_labels, node_labels,
                        colorbar, outer, bores, load_labels, outliers, reasons)


def _pale(colour: Any) -> Any:
    """A colour mixed half and half with white: a tube's bore."""
    from matplotlib import colors
    r, g, b, _ = colors.to_rgba(colour)
    return (0.5 * r + 0.5, 0.5 * g + 0.5, 0.5 * b + 0.5, 1.0)


def _separate(ax: Any, labels: list[Any], positions: npt.NDArray[np.float64],
              passes: int = 60) -> None:
    """Moves labels (annotations in offset points) apart until their boxes
    stand 6 points clear of each other: in each pass, the two of each
    overlapping pair step apart along the axis of their smaller overlap, and
    a label past the frame of the axes steps back inside. A label's box
    moves as its offset does, so the boxes are measured once."""
    if len(labels) < 2:
        return
    figure = ax.figure
    figure.canvas.draw()
    renderer = figure.canvas.get_renderer()
    points = figure.dpi / 72.0
    gap = 6 * points  # pixels kept clear between labels

    boxes = [t.get_window_extent(renderer).padded(gap / 2) for t in labels]
    frame = ax.get_window_extent(renderer)
    for _ in range(passes):
        moved = False
        for i in range(len(labels)):
            for j in range(i + 1, len(labels)):
                a, b = boxes[i], boxes[j]
                if not a.overlaps(b):
                    continue
                dx = (b.x0 + b.x1 - a.x0 - a.x1) / 2
                dy = (b.y0 + b.y1 - a.y0 - a.y1) / 2
                if dx == 0 and dy == 0:
                    dy = 1.0
                # The smaller overlap decides the way out.
                if (min(a.x1, b.x1) - max(a.x0, b.x0)) < (min(a.y1, b.y1) - max(a.y0, b.y0)):
                    step = np.array([np.sign(dx) * (min(a.x1, b.x1) - max(a.x0, b.x0)) / 2 + np.sign(dx), 0.0])
                else:
                    step = np.array([0.0, np.sign(dy) * (min(a.y1, b.y1) - max(a.y0, b.y0)) / 2 + np.sign(dy)])
                for k, sign in ((i, -1), (j, 1)):
                    labels[k].xyann = tuple(np.array(labels[k].xyann) + sign * step / points)
                    boxes[k] = boxes[k].translated(*(sign * step))
                moved = True
        # And none past the frame of the axes (the wall's labels stood on it).
        for k, box in enumerate(boxes):
            step = np.array([max(frame.x0 - box.x0, 0.0) - max(box.x1 - frame.x1, 0.0),
                             max(frame.y0 - box.y0, 0.0) - max(box.y1 - frame.y1, 0.0)])
            if step.any():
                labels[k].xyann = tuple(np.array(labels[k].xyann) + step / points)
                boxes[k] = box.translated(*step)
                moved = True
        if not moved:
            return


def _constraint_scale() -> tuple[Any, Any, Callable[[float], Any]]:
    """The beam's diverging scale of a dimensionless constraint g, 0 at the
    limit: (norm, cmap, colour) with colour(g) the colour of one value. Met
    (g <= 0) in one blue, paler the more slack, clipped at g = -1, dark at
    the limit; exceeded (g > 0) always red, however little, darker the
    further, clipped at g = 1; NaN grey. The colour map of the colour bar
    holds both halves, each over its own side of 0."""
    from matplotlib import colors
    met = colors.LinearSegmentedColormap.from_list("met", ["#deebf7", SLACK, AT_LIMIT])
    exceeded = colors.LinearSegmentedColormap.from_list("exceeded", [EXCEEDED, FAR_EXCEEDED])
    steps = np.linspace(0, 1, 256)
    cmap = colors.ListedColormap(np.vstack([met(steps), exceeded(steps)]), "constraint")
    cmap = cmap.with_extremes(bad=NO_VALUE, under=met(0.0), over=FAR_EXCEEDED)

    def colour(g: float) -> Any:
        if np.isnan(g):
            return colors.to_rgba(NO_VALUE)
        if g <= 0:
            return met(float(np.clip(g + 1.0, 0.0, 1.0)))
        return exceeded(float(np.clip(g, 0.0, 1.0)))
    return colors.Normalize(-1.0, 1.0), cmap, colour


def _ink(colour: Any) -> str:
    """Black or white, whichever reads on `colour`."""
    r, g, b = colour[:3]
    return "k" if 0.299 * r + 0.587 * g + 0.114 * b > 0.5 else "w"


def _deflection(heights: npt.NDArray[np.float64], widths: npt.NDArray[np.float64]
                ) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """Deflection and slope at x = 0, 100, ..., 500 of the beam, from the
    formulas of docs/models.md in double precision (for the picture)."""
    P, E, L = float(_beam.TIP_LOAD), float(_beam.MODULUS), float(_beam.SEGMENT_LENGTH)
    second_moment = heights ** 3 * widths / 12
    c = [45000.0, 35000.0, 25000.0, 15000.0, 0.0]
    d = [2333333.0, 1833333.0, 1333333.0, 833333.0, 333333.0]
    y, theta = [0.0], [0.0]
    with np.errstate(all="ignore"):
        for k in range(_beam.SEGMENTS):
            y.append(y[-1] + theta[-1] * L + P * d[k] / E / second_moment[k])
            theta.append(theta[-1] + P * c[k] / E / second_moment[k])
    return np.array(y), np.array(theta)


#: How far above its limit the beam's picture draws a constraint as at the
#: limit, by default: an optimiser's stopping tolerance and the rounding of a
#: single-precision result, not a violation worth red.
DRAW_TOLERANCE = 1e-4


def beam(design: _beam.Design, result: _beam.BeamResult, figure: Any = None,
         tolerance: float = DRAW_TOLERANCE) -> BeamPicture:
    """Draws the beam of `design` (a structural.beam.Design of one) and its
    result (a BeamResult of one design) in four views: the elevation to
    scale (heights), the plan (widths, on their own vertical scale so that
    they show), the deflected axis against the allowable deflection, and
    every constraint as a bar, divided by its scale of
    structural.beam.Problem. Segments and bars are coloured on one diverging
    scale centred on the limit: met in blue (paler with more slack), at the
    limit dark blue, exceeded always red (darker further), clipped at +-1.
    In the elevation segment k's colour is its stress constraint; in the
    plan, the tighter of its width's own constraints (height - 20 width and
    1 - width). A constraint within `tolerance` above its limit (an
    optimiser's stopping tolerance, the rounding of a single-precision
    result) is drawn as at the limit; the picture says so. Returns a
    BeamPicture."""
    from matplotlib import cm
    from matplotlib.patches import Rectangle

    if not isinstance(design, _beam.Design):
        raise TypeError(f"design must be a structural.beam.Design, got {type(design).__name__}")
    if design.heights.shape != (_beam.SEGMENTS,):
        raise ValueError("a picture shows one design")
    _one(result, _beam.BeamResult)
    if figure is None:
        import matplotlib.pyplot as plt
        figure = plt.figure(figsize=(11, 9), layout="constrained")
    grid = figure.add_gridspec(4, 1, height_ratios=[1.5, 0.8, 1.0, 2.6])
    ax, plan_ax, deflection_ax, constraints_ax = (figure.add_subplot(grid[i]) for i in range(4))
    deflection_ax.sharex(ax)
    heights = design.heights.astype(np.float64)
    widths = design.widths.astype(np.float64)
    scales = _beam.Problem.constraint_scales
    raw = np.asarray(result.constraints, dtype=np.float64) / scales
    g = np.where((raw > 0) & (raw <= tolerance), 0.0, raw)
    norm, cmap, tint = _constraint_scale()

    length = float(_beam.SEGMENT_LENGTH)
    tip = _beam.SEGMENTS * length
    finite_h = np.abs(heights[np.isfinite(heights)])
    tallest = finite_h.max() if len(finite_h) and finite_h.max() > 0 else 1.0
    # The width's constraints of segment k: height - 20 width (6 + k) and
    # 1 - width (11 + k); NaN when either is.
    width_g = np.maximum(g[6:11], g[11:16])
    elevation, plan = [], []
    for k in range(_beam.SEGMENTS):
        colour = tint(g[k])
        plan_colour = tint(width_g[k])
        x = k * length
        elevation.append(ax.add_patch(Rectangle((x, -heights[k] / 2), length, heights[k],
                                                facecolor=colour, edgecolor="k")))
        ax.text(x + length / 2, 0, f"{heights[k]:.4g}", ha="center", va="center", fontsize=8,
                color=_ink(colour))
        plan.append(plan_ax.add_patch(Rectangle((x, -widths[k] / 2), length, widths[k],
                                                facecolor=plan_colour, edgecolor="k")))
        plan_ax.text(x + length / 2, 0, f"{widths[k]:.4g}", ha="center", va="center", fontsize=8,
                     color=_ink(plan_colour))
    top = tallest / 2
    ax.plot([0, 0], [-top * 1.3, top * 1.3], color="k", linewidth=4)  # the wall
    load = ax.annotate("", xy=(tip, top), xytext=(tip, top + 0.8 * tallest),
                       arrowprops=dict(arrowstyle="-|>", color="tab:green", lw=2))
    ax.text(tip, top + 0.85 * tallest, f"P = {float(_beam.TIP_LOAD):g}", ha="center",
            va="bottom")
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlim(-20, tip + 20)
    ax.set_ylim(-top * 1.2, top + 1.2 * tallest)
    ax.set_ylabel("height")
    ax.set_title(f"beam: volume {float(result.volume):.7g}; elevation to scale, "
                 f"coloured by each segment's stress constraint")
    finite_w = np.abs(widths[np.isfinite(widths)])
    widest = finite_w.max() if len(finite_w) and finite_w.max() > 0 else 1.0
    plan_ax.plot([0, 0], [-widest, widest], color="k", linewidth=4)
    plan_ax.set_xlim(-20, tip + 20)
    plan_ax.set_ylim(-widest * 0.8, widest * 0.8)
    plan_ax.set_ylabel("width")
    plan_ax.set_title("plan: widths on their own scale (not to the length's), coloured by "
                      "the tighter of each width's constraints (height - 20 width, 1 - width)",
                      fontsize=9)

    y, theta = _deflection(heights, widths)
    allowed = float(_beam.ALLOWABLE_DEFLECTION)
    xs, ys = [], []
    quiet: Any = np.errstate(invalid="ignore", over="ignore")
    quiet.__enter__()
    for k in range(_beam.SEGMENTS):  # cubic between the segment ends
        s = np.linspace(0, 1, 21)
        h00, h10 = 2 * s**3 - 3 * s**2 + 1, s**3 - 2 * s**2 + s
        h01, h11 = -2 * s**3 + 3 * s**2, s**3 - s**2
        xs.append(k * length + s * length)
        ys.append(h00 * y[k] + h10 * length * theta[k] + h01 * y[k + 1]
                  + h11 * length * theta[k + 1])
    quiet.__exit__(None, None, None)
    tip_g = g[5]
    (deflection,) = deflection_ax.plot(np.concatenate(xs), -np.concatenate(ys),
                                       color=tint(tip_g), linewidth=2.5,
                                       label="deflected axis (along the load)")
    deflection_ax.axhline(-allowed, color=EXCEEDED, linestyle="--", linewidth=1,
                          label=f"allowable tip deflection {allowed:g}")
    deflection_ax.axhline(0, color="0.6", linewidth=0.8)
    deflection_ax.plot([tip], [-y[-1]], "o", color=tint(tip_g))
    deflection_ax.annotate(f"tip {y[-1]:.4g} ({(float(result.constraints[5]) + 1):.0%} of allowable)",
                           (tip, -y[-1]), xytext=(-8, -12), textcoords="offset points",
                           ha="right", fontsize=8)
    low = max(allowed, y[-1] if np.isfinite(y[-1]) else allowed)
    deflection_ax.set_ylim(-1.25 * low, 0.2 * low)
    deflection_ax.set_ylabel("deflection")
    deflection_ax.set_xlabel("distance from the wall")
    deflection_ax.legend(loc="lower left", fontsize=7)

    names = _beam.Problem.constraint_names
    shown = np.clip(np.nan_to_num(g, nan=0.0, posinf=1.6, neginf=-1.6), -1.6, 1.6)
    bars = []
    for i, (name, value, clipped) in enumerate(zip(names, g, shown)):
        bar = constraints_ax.barh(i, clipped, color=tint(value), edgecolor="0.3",
                                  linewidth=0.4, height=0.75)[0]
        bars.append(bar)
        text = "NaN" if np.isnan(value) else f"{raw[i]:+.3g}"
        beyond = bool(abs(value) > 1.6)  # infinities too; NaN draws no bar
        if beyond:  # inside the bar's clipped end
            constraints_ax.text(clipped - np.sign(clipped) * 0.03, i, text + " (clipped)",
                                va="center", ha="right" if clipped > 0 else "left", fontsize=7,
                                color=_ink(tint(value)))
        else:
            constraints_ax.text(clipped + (0.03 if clipped >= 0 else -0.03), i, text,
                                va="center", ha="left" if clipped >= 0 else "right", fontsize=7)
    constraints_ax.axvline(0, color="k", linewidth=1)
    constraints_ax.set_yticks(range(len(names)), [
        f"{n}" + (f" / {s:g}" if s != 1 else "") for n, s in zip(names, scales)], fontsize=7)
    constraints_ax.invert_yaxis()
    constraints_ax.set_xlim(-1.9, 1.9)
    constraints_ax.set_xlabel("constraint over its scale (met at 0 or below)")
    met = int(np.sum(g <= 0))
    constraints_ax.set_title(f"constraints: {met} of {len(g)} met (up to {tolerance:g} above "
                             f"the limit drawn and counted as at it)", fontsize=9)
    colorbar = figure.colorbar(cm.ScalarMappable(norm=norm, cmap=cmap),
                               ax=[ax, plan_ax, deflection_ax, constraints_ax], extend="both",
                               shrink=0.6, label=f"constraint (0: at its limit; > {tolerance:g} "
                                                 f"exceeded, red)")
    return BeamPicture(figure, ax, elevation, plan, colorbar, load, plan_ax, deflection_ax,
                       deflection, constraints_ax, bars)
