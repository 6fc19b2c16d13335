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


def test_truss_bar_colours_follow_the_force_signs_and_widths_the_radii():
    design, result = truss_case()
    forces = result.forces.copy()
    forces[[4, 9]] = 0.0  # bars without force: neither colour
    edited = truss.TrussResult((), **{f: getattr(result, f) for f in truss.TrussResult._fields
                                      if f != "forces"}, forces=forces)
    picture = plot.truss(design, edited)
    colours = [to_rgba(line.get_color()) for line in picture.bars]
    for colour, force in zip(colours, forces):
        expected = plot.COMPRESSION if force > 0 else plot.TENSION if force < 0 else plot.NO_FORCE
        assert colour == to_rgba(expected)
    assert (forces > 0).any() and (forces < 0).any()
    labels = [t.get_text() for t in picture.legend.get_texts()]
    assert labels[:3] == ["compression", "tension", "no force"]
    widths = np.array([line.get_linewidth() for line in picture.bars])
    order = np.argsort(result.radii)
    assert (np.diff(widths[order]) >= 0).all() and widths.max() > 2 * widths.min()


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


def test_beam_segments_to_scale_in_elevation_and_plan():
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
    # Met constraints blue, the exceeded one red; the paler (redder) the blue,
    # the nearer the stress to the allowable.
    red, blue = np.array([p.get_facecolor()[0] for p in picture.elevation]), \
        np.array([p.get_facecolor()[2] for p in picture.elevation])
    stress = result.constraints[:5]
    assert stress[4] > 0 and (stress[:4] < 0).all()
    assert red[4] > blue[4] and (blue[:4] >= red[:4]).all()
    assert (np.diff(red[np.argsort(stress[:4])]) > 0).all()
    assert picture.colorbar.ax.get_ylabel().startswith("stress constraint")
    assert picture.ax.get_aspect() == 1.0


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
