"""The pictures, checked through the artists they return (not pixels): the
bars drawn between the result's node positions, coloured by their forces'
signs and widened by their radii, the supports, loads and numbers; the beam's
segments to scale in both views, coloured by their stress constraints."""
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
    # Width grows with the equivalent diameter of the bar's own section.
    widths = np.array([line.get_linewidth() for line in picture.bars])
    diameters = 2 * np.sqrt(plot.bar_areas(result) / np.pi)
    assert np.array_equal(picture.widths, diameters)
    order = np.argsort(diameters)
    assert (np.diff(widths[order]) >= 0).all() and widths.max() > 3 * widths.min()
    rods = result.kinds == truss.BarKind.rod
    assert np.allclose(diameters[rods], 2 * result.radii[rods])
    assert "diameter of a solid rod" in picture.legend.get_texts()[0].get_text()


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
    renderer = picture.figure.canvas.get_renderer()
    boxes = [t.get_window_extent(renderer) for t in picture.bar_labels + picture.node_labels]
    overlapping = [(i, j) for i in range(len(boxes)) for j in range(i + 1, len(boxes))
                   if boxes[i].overlaps(boxes[j])]
    assert overlapping == []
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
        assert side.get_facecolor() == top.get_facecolor()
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
