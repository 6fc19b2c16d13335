"""The pictures, checked through the artists they return (not pixels): the
bars drawn between the result's node positions, coloured by their forces'
signs on a scale that outliers do not flatten, as wide as their outer
diameters, tubes hollow; the supports, loads with their magnitudes, numbers
that stand apart, and why a design is unsound; the beam's segments to scale
in both views, the elevation coloured by the stress constraints and the plan
by the widths' own, with a stated tolerance for drawing a violation."""
import numpy as np
import pytest

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.colors import to_rgba  # noqa: E402

from conftest import well_shaped_truss  # noqa: E402
import structural  # noqa: E402
from structural import beam, files, plot, truss  # noqa: E402


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def truss_case(seed=30):
    nodes, panel_length, height, loads = well_shaped_truss(np.random.default_rng(seed), 1)
    loads[0, 3] = 0.0  # no arrow for a zero load
    design = truss.Design(nodes[0], panel_length[0], height[0], loads[0])
    return design, design.evaluate()


def test_truss_bars_join_the_result_node_positions():
    design, result = truss_case()
    picture = plot.truss(design, result)
    assert len(picture.bars) == 27
    for line, (first, second) in zip(picture.bars, truss.BARS):
        ends = result.node_positions[[first - 1, second - 1]]
        assert np.array_equal(line.get_xydata(), ends.astype(np.float64))


def test_truss_bars_are_coloured_by_signed_force_and_as_wide_as_their_sections():
    design, result = truss_case()
    forces = result.forces.copy()
    forces[[4, 9]] = 0.0  # bars without force: neither colour
    edited = truss.TrussResult((), **{f: getattr(result, f) for f in truss.TrussResult._fields
                                      if f != "forces"}, forces=forces)
    picture = plot.truss(design, edited)
    colours = np.array([to_rgba(line.get_color()) for line in picture.bars])
    # Compression red, tension blue, the stronger the larger |F|; none grey.
    assert (colours[forces > 0, 0] > colours[forces > 0, 2]).all()
    assert (colours[forces < 0, 2] > colours[forces < 0, 0]).all()
    assert (colours[forces == 0] == to_rgba(plot.NO_FORCE)).all()
    strongest = np.argmax(np.where(forces > 0, forces, 0))
    weakest = np.argmin(np.where(forces > 0, forces, np.inf))
    assert colours[strongest, 1] < colours[weakest, 1]  # deeper red, less green
    norm = picture.colorbar.mappable.norm
    assert norm.vmin == -norm.vmax == -np.abs(forces).max()
    assert picture.colorbar.ax.get_ylabel().startswith("axial force")
    # Width grows with the outer diameter: a rod's own, a tube's wall's outside.
    widths = np.array([line.get_linewidth() for line in picture.bars])
    rods = result.kinds == truss.BarKind.rod
    outer = np.where(rods, 2 * result.radii.astype(np.float64),
                     2 * (result.inner_radii.astype(np.float64) + truss.TUBE_WALL))
    assert np.array_equal(picture.widths, outer)
    # (A thin tube is drawn at least wide enough to show its wall and bore.)
    for kind in (rods, ~rods):
        order = np.argsort(outer[kind])
        assert (np.diff(widths[kind][order]) >= 0).all()
    assert widths.max() > 3 * widths.min()


def test_truss_tubes_are_drawn_as_tubes_and_rods_solid():
    result = truss.evaluate(truss.EXAMPLE_NODES)
    picture = plot.truss(truss.EXAMPLE_NODES, result)
    tubes = result.kinds == truss.BarKind.tube
    assert tubes.any() and (~tubes).any()
    for i, (bar, bore) in enumerate(zip(picture.bars, picture.bores)):
        if not tubes[i]:
            assert bore is None
            continue
        # The bore runs inside the wall, between the same ends, paler.
        assert np.array_equal(bore.get_xydata(), bar.get_xydata())
        assert 0 < bore.get_linewidth() < bar.get_linewidth() - 2
        wall, hollow = to_rgba(bar.get_color()), to_rgba(bore.get_color())
        assert min(hollow[:3]) > min(wall[:3])
    # The 35 kN compression tube (bar 27) looks wider than the 9.7 kN tension
    # rod (bar 2): the width is the outer diameter, not the wall's area.
    assert tubes[26] and not tubes[1]
    assert picture.bars[26].get_linewidth() > picture.bars[1].get_linewidth()
    texts = [t.get_text() for t in picture.legend.get_texts()]
    assert texts[0] == "rod: solid" and texts[1].startswith("tube: wall (1 mm)")
    assert texts[2].startswith("outer diameter")


def test_truss_loads_carry_their_magnitudes():
    design, result = truss_case()
    picture = plot.truss(design, result)
    shown = design.loads[design.loads != 0]
    assert len(picture.load_labels) == len(picture.loads) == len(shown)
    for label, arrow, load in zip(picture.load_labels, picture.loads, shown):
        assert label.get_text() == f"{abs(load) / 1000:.3g} kN"
        assert np.array_equal(label.xy, arrow.xy)  # at the arrow's head
    example = plot.truss(truss.EXAMPLE_NODES, truss.evaluate(truss.EXAMPLE_NODES))
    assert [t.get_text() for t in example.load_labels] == ["5 kN"] * 7


def near_chord(y=1e-3):
    nodes = np.array(truss.EXAMPLE_NODES)
    nodes[0, 1] = y
    return nodes, truss.evaluate(nodes)


def test_an_unsound_truss_says_why():
    result = truss.evaluate(truss.EXAMPLE_NODES)
    picture = plot.truss(truss.EXAMPLE_NODES, result)
    assert picture.reasons == [] and picture.ax.get_title().endswith("kg, sound")
    nodes, result = near_chord()
    picture = plot.truss(nodes, result)
    assert picture.reasons == ["forces do not balance: residual 0.023 of the largest "
                               "(sound up to 0.001)"]
    assert "NOT SOUND:" in picture.ax.get_title() and "residual 0.023" in picture.ax.get_title()
    nodes = np.array(truss.EXAMPLE_NODES)
    nodes[2, 0], nodes[3, 0] = 3.4, 3.6  # design node 3 inboard of node 4
    reasons = plot.unsound_reasons(truss.evaluate(nodes))
    assert reasons[0] == "design node 3 not outboard of node 9"
    assert reasons[-1].startswith("forces do not balance: residual 0.56")
    nodes = np.array(truss.EXAMPLE_NODES)
    nodes[3, 1] = -0.2
    assert "guard lever_floor replaced a value" in plot.unsound_reasons(truss.evaluate(nodes))
    assert "design node 4 not above the chord" in plot.unsound_reasons(truss.evaluate(nodes))


def test_unsound_reasons_agree_with_sound():
    rng = np.random.default_rng(31)
    nodes = np.array(truss.EXAMPLE_NODES) + rng.normal(0, 0.4, (3000, 6, 2))
    nodes[:1000, 0, 1] = 10 ** rng.uniform(-5, -1, 1000)  # near the chord
    results = truss.evaluate(nodes)
    assert 300 < results.sound.sum() < 2900
    for i in range(len(results)):
        assert (plot.unsound_reasons(results[i]) == []) == bool(results.sound[i]), i


def test_one_huge_force_leaves_the_colour_scale_readable():
    nodes, result = near_chord()
    picture = plot.truss(nodes, result)
    force = result.forces.astype(np.float64)
    # The three tip bars carry meganewtons; the scale ends below them.
    assert picture.outliers == [0, 1, 2]
    norm = picture.colorbar.mappable.norm
    assert norm.vmax == np.abs(force[3:]).max() < np.abs(force).max() / 5
    assert picture.colorbar.extend == "both"
    # The others keep colours that tell their forces apart ...
    colours = np.array([to_rgba(line.get_color()) for line in picture.bars])
    assert colours[23, 0] - colours[23, 2] > 0.3 and colours[25, 2] - colours[25, 0] > 0.2
    # ... and widths: the huge tubes are drawn no wider than the scale's end.
    widths = np.array([line.get_linewidth() for line in picture.bars])
    assert widths[3:].max() == widths.max() and widths[23] > 3 * widths[1:].min()
    # Each outlier is labelled with its value.
    labels = [t.get_text() for t in picture.bar_labels]
    assert labels == [f"{force[i] / 1e6:.3g} MN (off scale)" for i in (0, 1, 2)]
    assert "beyond the colour scale" in [t.get_text() for t in picture.legend.get_texts()]


def test_truss_utilisation_colours_and_labels_that_do_not_overlap():
    result = truss.evaluate(truss.EXAMPLE_NODES)
    picture = plot.truss(truss.EXAMPLE_NODES, result, bar_numbers=True, forces=True,
                         node_numbers=True, colour="utilisation")
    assert picture.colorbar.ax.get_ylabel().startswith("utilisation")
    # A bar is sized to the allowable stress unless buckling or the lower
    # radius limit asks for more: utilisation at most 1 in magnitude.
    assert picture.colorbar.mappable.norm.vmax <= 1.0 + 1e-6
    texts = [t.get_text() for t in picture.bar_labels]
    assert texts[0] == "1: 8.33 kN" and texts[25] == "26: -113 kN"
    # No two labels touch: each stands clear of the others by a few points,
    # also at the wall (bars 25 and 27) and the tip.
    picture.figure.canvas.draw()
    renderer = picture.figure.canvas.get_renderer()
    clear = 2 * picture.figure.dpi / 72
    everything = picture.bar_labels + picture.node_labels + picture.load_labels
    boxes = [t.get_window_extent(renderer).padded(clear) for t in everything]
    touching = [(everything[i].get_text(), everything[j].get_text())
                for i in range(len(boxes)) for j in range(i + 1, len(boxes))
                if boxes[i].overlaps(boxes[j])]
    assert touching == []
    frame = picture.ax.get_window_extent(renderer)
    assert all(frame.contains(b.x0, b.y0) and frame.contains(b.x1, b.y1)
               for b in (t.get_window_extent(renderer) for t in everything))
    with pytest.raises(ValueError, match="colour must be"):
        plot.truss(truss.EXAMPLE_NODES, result, colour="radius")


def test_truss_supports_loads_and_numbers():
    design, result = truss_case()
    picture = plot.truss(design, result, bar_numbers=True, node_numbers=True)
    pinned, roller = picture.supports
    assert np.array_equal(pinned.get_xydata()[0], result.node_positions[truss.PINNED_NODE - 1])
    assert np.array_equal(roller.get_xydata()[0], result.node_positions[truss.ROLLER_NODE - 1])
    assert len(picture.loads) == 6  # load 4 is zero
    loaded = [n for n, load in zip(truss.LOADED_NODES, design.loads) if load != 0]
    for arrow, node, load in zip(picture.loads, loaded, design.loads[design.loads != 0]):
        tail, head = np.array(arrow.xyann), np.array(arrow.xy)
        assert np.allclose(tail, result.node_positions[node - 1])
        assert head[0] == tail[0] and np.sign(head[1] - tail[1]) == np.sign(load)
    assert [t.get_text() for t in picture.bar_labels] == [str(i) for i in range(1, 28)]
    assert [t.get_text() for t in picture.node_labels] == [str(i) for i in range(1, 16)]
    assert plot.truss(design, result).bar_labels == []


def test_truss_into_given_axes_and_from_the_programs_files(programs, tmp_path):
    design, result = truss_case()
    read = files.run_latticemass(design, tmp_path, program=programs["latticemass"])
    figure, ax = plt.subplots()
    picture = plot.truss(design, read, ax=ax)
    assert picture.ax is ax and picture.figure is figure
    for line, (first, second) in zip(picture.bars, truss.BARS):
        ends = result.node_positions[[first - 1, second - 1]]
        assert np.allclose(line.get_xydata(), ends, atol=1e-4)
    # A nodes array stands for a design with the example's loads.
    assert len(plot.truss(truss.EXAMPLE_NODES, truss.evaluate(truss.EXAMPLE_NODES)).loads) == 7


def test_a_degenerate_truss_is_drawn_too():
    nodes = truss.EXAMPLE_NODES.copy()
    nodes[2] = [np.nan, 0.5]
    design = truss.Design(nodes, loads=np.zeros(7))
    picture = plot.truss(design, design.evaluate())
    assert len(picture.bars) == 27 and picture.loads == []
    picture.figure.canvas.draw()


def test_beam_views_to_scale_on_a_scale_centred_on_the_limit():
    design = beam.Design([60, 55, 50, 45, 40], [3, 3, 3, 3, 0.5])  # segment 5 overstressed
    result = design.evaluate()
    picture = plot.beam(design, result)
    assert len(picture.elevation) == len(picture.plan) == 5
    for k, (side, top) in enumerate(zip(picture.elevation, picture.plan)):
        assert side.get_x() == top.get_x() == 100 * k
        assert side.get_width() == top.get_width() == 100
        assert side.get_height() == design.heights[k] and top.get_height() == design.widths[k]
        assert side.get_y() == -design.heights[k] / 2
    assert picture.ax.get_aspect() == 1.0  # the elevation to scale
    assert picture.plan_ax.get_aspect() == "auto"  # the widths on their own scale
    # Every exceeded constraint red however little, every met one blue, the
    # paler the more slack; the scale clipped at +-1 about the limit.
    g = result.constraints / beam.Problem.constraint_scales
    colours = np.array([bar.get_facecolor() for bar in picture.constraints])
    assert len(picture.constraints) == 21
    assert (colours[g > 0, 0] > 0.4).all() and (colours[g > 0, 0] > colours[g > 0, 2]).all()
    assert (colours[g <= 0, 2] > colours[g <= 0, 0]).all()
    met = g <= 0
    order = np.argsort(g[met])
    assert (np.diff(colours[met][order, 0]) <= 1e-9).all()  # paler (more red) with slack
    slightly = plot.beam(design, beam.evaluate(design.heights, [3, 3, 3, 3, 1.339]))
    assert 0 < slightly.constraints[4].get_width() < 0.001  # 0.02 % overstress
    assert to_rgba(slightly.constraints[4].get_facecolor()) == to_rgba(plot.EXCEEDED)
    norm = picture.colorbar.mappable.norm
    assert (norm.vmin, norm.vmax) == (-1.0, 1.0)
    for k in range(5):
        assert picture.elevation[k].get_facecolor() == picture.constraints[k].get_facecolor()
    # The deflected axis ends at the model's tip deflection, beside the limit.
    x, y = picture.deflection.get_data()
    assert x[-1] == 500 and y[0] == 0
    assert -y[-1] == pytest.approx(0.5 * (float(result.constraints[5]) + 1), rel=1e-5)
    labels = [t.get_text() for t in picture.constraints_ax.get_yticklabels()]
    assert labels[6] == "height - 20 width 1 / 20" and labels[20] == "5 - height 5 / 5"


def test_beam_plan_is_coloured_by_the_widths_constraints():
    design = beam.Design([60, 55, 50, 45, 40], [3, 3, 3, 2.0, 1.339])
    result = design.evaluate()
    picture = plot.beam(design, result)
    g = result.constraints / beam.Problem.constraint_scales
    bars = [to_rgba(bar.get_facecolor()) for bar in picture.constraints]
    for k in range(5):
        # The tighter of height - 20 width (6 + k) and 1 - width (11 + k).
        tighter = 6 + k if g[6 + k] >= g[11 + k] else 11 + k
        assert to_rgba(picture.plan[k].get_facecolor()) == bars[tighter], k
    # Segment 5: its width's aspect constraint exceeded (red), its stress
    # barely (its own shade); segment 1: slack width, stress near the limit.
    assert g[10] > 0.5 and picture.plan[4].get_facecolor() != picture.elevation[4].get_facecolor()
    assert picture.plan[0].get_facecolor() != picture.elevation[0].get_facecolor()
    assert "width's constraints" in picture.plan_ax.get_title()


def test_beam_draws_a_violation_within_its_tolerance_as_at_the_limit():
    design = beam.Design([60, 55, 50, 45, 40], [3, 3, 3, 3, 3])
    result = design.evaluate()
    constraints = result.constraints.copy()
    constraints[0] = 2.4e-6  # an optimiser's result, just over
    constraints[1] = 3e-3    # a real violation
    edited = beam.BeamResult((), **{f: getattr(result, f) for f in beam.BeamResult._fields
                                    if f != "constraints"}, constraints=constraints)
    picture = plot.beam(design, edited)
    at_limit = to_rgba(plot.AT_LIMIT)
    assert to_rgba(picture.constraints[0].get_facecolor()) == at_limit
    assert to_rgba(picture.elevation[0].get_facecolor()) == at_limit
    assert to_rgba(picture.constraints[1].get_facecolor()) == to_rgba(plot.EXCEEDED)
    assert plot.DRAW_TOLERANCE == 1e-4
    assert "up to 0.0001 above the limit" in picture.constraints_ax.get_title()
    assert "> 0.0001 exceeded" in picture.colorbar.ax.get_ylabel()
    strict = plot.beam(design, edited, tolerance=1e-6)
    assert to_rgba(strict.constraints[0].get_facecolor()) == to_rgba(plot.EXCEEDED)
    assert "up to 1e-06 above" in strict.constraints_ax.get_title()


@pytest.mark.filterwarnings("ignore:invalid value:RuntimeWarning")  # matplotlib's, an infinite width
def test_a_degenerate_beam_is_drawn_too():
    design = beam.Design([0, 55, 50, -45, 40], [3, 0, 3, 3, np.inf])
    result = design.evaluate()
    picture = plot.beam(design, result)
    picture.figure.canvas.draw()
    widths = [bar.get_width() for bar in picture.constraints]
    assert np.isnan(result.constraints[0]) and widths[0] == 0  # NaN: no bar, grey segment
    assert to_rgba(picture.elevation[0].get_facecolor()) == to_rgba(plot.NO_VALUE)
    assert np.isposinf(result.constraints[1]) and widths[1] == 1.6  # clipped
    assert picture.elevation[1].get_facecolor()[0] > 0.3


def test_pictures_refuse_a_batch_or_another_result():
    design, result = truss_case()
    batch = truss.evaluate(np.broadcast_to(design.nodes, (2, 6, 2)))
    with pytest.raises(ValueError, match="index it first"):
        plot.truss(design, batch)
    with pytest.raises(TypeError, match="must be a TrussResult"):
        plot.truss(design, beam.evaluate([5] * 5, [1] * 5))
    with pytest.raises(TypeError, match="structural.beam.Design"):
        plot.beam([5] * 5, beam.evaluate([5] * 5, [1] * 5))
    assert structural.plot is plot
