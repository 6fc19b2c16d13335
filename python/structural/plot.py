"""Pictures of a design and its result, drawn with matplotlib (imported only
when a picture is asked for).

truss(design, result) draws the truss from the result's node positions and
the bar table; beam(design, result) draws the five segments in elevation and
plan. Both return the matplotlib objects they made, so that a caller can
restyle or save them (picture.figure.savefig(...)).
"""
from __future__ import annotations

import dataclasses
from typing import Any, Optional

import numpy as np
import numpy.typing as npt

from . import beam as _beam
from . import truss as _truss
from ._batch import BatchResult

#: Bar colours by the sign of the force (positive in compression).
COMPRESSION = "tab:red"
TENSION = "tab:blue"
NO_FORCE = "0.6"  # zero, or NaN from a degenerate design

# Line widths in points: the thinnest bar, and what the thickest adds.
_THINNEST = 0.8
_WIDTH_RANGE = 5.2


@dataclasses.dataclass
class TrussPicture:
    """What truss() drew: bars[i] is the line of bar i + 1 (Line2D), from its
    first to its second end node."""
    figure: Any  # matplotlib's objects: Figure, Axes, Line2D, Annotation, Legend, Text
    ax: Any
    bars: list[Any]
    supports: list[Any]  # Line2D markers: the pinned node, the roller node
    loads: list[Any]  # one arrow (Annotation) per non-zero load, from its node, in load order
    legend: Any
    bar_labels: list[Any]
    node_labels: list[Any]


@dataclasses.dataclass
class BeamPicture:
    """What beam() drew: elevation[k] and plan[k] are the rectangles
    (Rectangle patches) of segment k + 1 in the two views."""
    figure: Any  # matplotlib's objects: Figure, Axes, Rectangle, Colorbar, Annotation
    ax: Any
    elevation: list[Any]
    plan: list[Any]
    colorbar: Any
    load: Any  # the tip load's arrow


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
    """The colour of a bar carrying `force`."""
    return COMPRESSION if force > 0 else TENSION if force < 0 else NO_FORCE


def truss(design: _truss.Design | npt.ArrayLike, result: _truss.TrussResult, ax: Any = None,
          bar_numbers: bool = False, node_numbers: bool = False) -> TrussPicture:
    """Draws the truss of `result` (a TrussResult of one design): each bar
    from its end nodes' positions, coloured by the sign of its force, drawn
    wider the larger its radius; the supports and the loads of `design` (a
    structural.truss.Design, or the nodes array of one with the example's
    loads) marked; bar and node numbers on request. Returns a TrussPicture."""
    from matplotlib.lines import Line2D

    if not isinstance(design, _truss.Design):
        design = _truss.Design(design)
    _one(result, _truss.TrussResult)
    ax = _axes(ax, (10, 4))
    positions = np.asarray(result.node_positions, dtype=np.float64)
    forces = np.asarray(result.forces, dtype=np.float64)
    radii = np.abs(np.asarray(result.radii, dtype=np.float64))
    thickest = np.nanmax(radii) if np.isfinite(radii).any() else 0.0
    scale = _WIDTH_RANGE / thickest if np.isfinite(thickest) and thickest > 0 else 0.0

    bars = []
    for i, (first, second) in enumerate(_truss.BARS):
        ends = positions[[first - 1, second - 1]]
        width = _THINNEST + (scale * radii[i] if np.isfinite(radii[i]) else 0.0)
        (line,) = ax.plot(ends[:, 0], ends[:, 1], color=force_colour(forces[i]), linewidth=width,
                          solid_capstyle="round", zorder=2)
        bars.append(line)

    pinned, roller = positions[_truss.PINNED_NODE - 1], positions[_truss.ROLLER_NODE - 1]
    supports = [ax.plot(*pinned, marker="^", markersize=12, color="k", linestyle="none",
                        zorder=3, label=f"pinned support (node {_truss.PINNED_NODE})")[0],
                ax.plot(*roller, marker="o", markersize=9, markerfacecolor="w", color="k",
                        linestyle="none", zorder=3,
                        label=f"roller support (node {_truss.ROLLER_NODE})")[0]]

    # Each load is an arrow from its node in the load's direction, the largest
    # 0.3 times the truss's height (or a panel's length, a seventh of its
    # length, for a flat one) long.
    loads = np.asarray(design.loads, dtype=np.float64)
    finite = positions[np.isfinite(positions).all(axis=1)]
    extent = np.ptp(finite, axis=0) if len(finite) else np.ones(2)
    reach = 0.3 * (extent[1] if extent[1] > 0 else extent[0] / 7 if extent[0] > 0 else 1.0)
    largest = np.nanmax(np.abs(loads)) if np.isfinite(loads).any() else 0.0
    arrows = []
    for load, node in zip(loads, _truss.LOADED_NODES):
        if not np.isfinite(load) or load == 0 or not np.isfinite(positions[node - 1]).all():
            continue
        tail = positions[node - 1]
        head = tail + [0.0, reach * load / largest]
        arrows.append(ax.annotate("", xy=head, xytext=tail, zorder=4,
                                  arrowprops=dict(arrowstyle="-|>", color="tab:green",
                                                  shrinkA=0, shrinkB=0)))

    bar_labels = []
    if bar_numbers:
        for i, (first, second) in enumerate(_truss.BARS):
            middle = positions[[first - 1, second - 1]].mean(axis=0)
            bar_labels.append(ax.text(*middle, str(i + 1), fontsize=7, ha="center",
                                      va="center", zorder=5,
                                      bbox=dict(boxstyle="round,pad=0.1", fc="w", ec="none")))
    node_labels = []
    if node_numbers:
        for n, (x, y) in enumerate(positions, 1):
            node_labels.append(ax.annotate(str(n), (x, y), xytext=(4, 4),
                                           textcoords="offset points", fontsize=8, zorder=5))

    kinds = [(COMPRESSION, "compression"), (TENSION, "tension"), (NO_FORCE, "no force")]
    handles = [Line2D([], [], color=colour, linewidth=3, label=label) for colour, label in kinds
               if any(line.get_color() == colour for line in bars)]
    handles += supports
    if arrows:
        handles.append(Line2D([], [], color="tab:green", marker=r"$\downarrow$", linestyle="none",
                              markersize=10, label="load, from its node"))
    legend = ax.legend(handles=handles, loc="best", fontsize=8)
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_xlabel("x, m")
    ax.set_ylabel("y, m")
    ax.set_title(f"truss: weight {float(result.weight):.6g} kg (bar width grows with its radius)")
    return TrussPicture(ax.figure, ax, bars, supports, arrows, legend, bar_labels, node_labels)


def beam(design: _beam.Design, result: _beam.BeamResult, ax: Any = None) -> BeamPicture:
    """Draws the beam of `design` (a structural.beam.Design of one) to scale:
    the five segments in elevation (heights) and, below it, in plan (widths),
    segment 1 at the wall, each coloured by its stress constraint of `result`
    (a BeamResult of one design; blue where met, red where exceeded). Returns
    a BeamPicture."""
    from matplotlib import cm, colors
    from matplotlib.patches import Rectangle

    if not isinstance(design, _beam.Design):
        raise TypeError(f"design must be a structural.beam.Design, got {type(design).__name__}")
    if design.heights.shape != (_beam.SEGMENTS,):
        raise ValueError("a picture shows one design")
    _one(result, _beam.BeamResult)
    ax = _axes(ax, (10, 3.5))
    heights = design.heights.astype(np.float64)
    widths = design.widths.astype(np.float64)
    stress = np.asarray(result.constraints[:_beam.SEGMENTS], dtype=np.float64)

    # The stress constraint is -1 for an unstressed segment, 0 at the
    # allowable stress; the scale reaches at least as far above it.
    finite = stress[np.isfinite(stress)]
    low = min(finite.min(), -1.0) if len(finite) else -1.0
    high = max(finite.max(), 1.0) if len(finite) else 1.0
    norm = colors.TwoSlopeNorm(vcenter=0.0, vmin=low, vmax=high)
    cmap = colors.LinearSegmentedColormap.from_list(
        "stress", ["tab:blue", "0.92", "tab:red"]).with_extremes(bad="0.5")

    length = float(_beam.SEGMENT_LENGTH)
    tallest = np.nanmax(np.abs(heights)) if np.isfinite(heights).any() else 1.0
    widest = np.nanmax(np.abs(widths)) if np.isfinite(widths).any() else 1.0
    plan_centre = -(tallest / 2 + 0.3 * tallest + widest / 2)
    elevation, plan = [], []
    for k in range(_beam.SEGMENTS):
        colour = cmap(norm(stress[k]))
        x = k * length
        elevation.append(ax.add_patch(Rectangle((x, -heights[k] / 2), length, heights[k],
                                                facecolor=colour, edgecolor="k")))
        plan.append(ax.add_patch(Rectangle((x, plan_centre - widths[k] / 2), length, widths[k],
                                           facecolor=colour, edgecolor="k")))
    top = tallest / 2
    ax.plot([0, 0], [plan_centre - widest, top * 1.2], color="k", linewidth=3)  # the wall
    tip = _beam.SEGMENTS * length
    load = ax.annotate("", xy=(tip, 0), xytext=(tip, top + 0.6 * tallest),
                       arrowprops=dict(arrowstyle="-|>", color="tab:green"))
    ax.text(tip, top + 0.65 * tallest, f"P = {float(_beam.TIP_LOAD):g}", ha="center", va="bottom")
    ax.annotate("elevation", (tip / 2, top), xytext=(0, 3), textcoords="offset points",
                ha="center", va="bottom")
    ax.annotate("plan", (tip / 2, plan_centre - widest / 2), xytext=(0, -3),
                textcoords="offset points", ha="center", va="top")
    colorbar = ax.figure.colorbar(cm.ScalarMappable(norm=norm, cmap=cmap), ax=ax,
                                  label="stress constraint (met at 0 or below)")
    ax.set_aspect("equal", adjustable="datalim")
    ax.autoscale_view()
    ax.set_xlabel("distance from the wall")
    ax.set_title(f"beam: volume {float(result.volume):.7g}")
    return BeamPicture(ax.figure, ax, elevation, plan, colorbar, load)
