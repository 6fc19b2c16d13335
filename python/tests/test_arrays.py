"""Arrays in and out: shapes and broadcasting, the conversions accepted, every
bad argument refused with the argument's name, the result objects, the
tables of the truss, and the interpreter lock released while the library
works."""
import fractions
import threading
import time

import numpy as np
import pytest

from conftest import bits, well_shaped_truss
import structural
from structural import _models, beam, files, truss

H = [60.0, 55.0, 50.0, 45.0, 40.0]
W = [3.0, 3.0, 3.0, 3.0, 3.0]


def same(a, b):
    return np.array_equal(bits(a), bits(b))


# ---------------------------------------------------------------- shapes

@pytest.mark.parametrize("heights, widths, batch", [
    ((5,), (5,), ()),
    ((3, 5), (5,), (3,)),
    ((5,), (4, 5), (4,)),
    ((2, 1, 5), (4, 5), (2, 4)),
    ((0, 5), (5,), (0,)),
])
def test_beam_shapes_broadcast(heights, widths, batch):
    rng = np.random.default_rng(1)
    h, w = rng.uniform(5, 60, heights), rng.uniform(1, 4, widths)
    r = beam.evaluate(h, w)
    assert r.shape == batch
    assert r.volume.shape == batch and r.volume.dtype == np.float32
    assert r.constraints.shape == batch + (21,) and r.constraints.dtype == np.float32
    # Each design of the batch is the design evaluated alone.
    hb, wb = np.broadcast_to(h, batch + (5,)), np.broadcast_to(w, batch + (5,))
    for index in np.ndindex(*batch):
        alone = beam.evaluate(hb[index], wb[index])
        assert same(r.volume[index], alone.volume) and same(r.constraints[index], alone.constraints)


@pytest.mark.parametrize("nodes, panel_length, height, loads, batch", [
    ((6, 2), (), (), (7,), ()),
    ((4, 6, 2), (4,), (), (7,), (4,)),
    ((6, 2), (), (2, 3), (7,), (2, 3)),
    ((6, 2), (), (), (5, 7), (5,)),
    ((3, 1, 6, 2), (1, 2), (2,), (3, 1, 7), (3, 2)),
])
def test_truss_shapes_broadcast(nodes, panel_length, height, loads, batch):
    rng = np.random.default_rng(2)
    n = int(np.prod(nodes[:-2], dtype=int))
    base = well_shaped_truss(rng, max(n, 1))
    args = (base[0].reshape(nodes), rng.uniform(0.5, 2, panel_length),
            rng.uniform(0.5, 2, height), rng.uniform(-1e4, 1e4, loads))
    r = truss.evaluate(*args)
    assert r.shape == batch
    members = {"weight": (), "angles": (6,), "min_length": (), "max_length": (),
               "forces": (27,), "radii": (27,), "lengths": (27,), "node_positions": (15, 2),
               "outline": (28, 2), "guards": (), "kinds": (27,), "reference_radius": ()}
    for name, core in members.items():
        value = getattr(r, name)
        assert value.shape == batch + core, name
        assert value.dtype == {"guards": np.uint32, "kinds": np.uint8}.get(name, np.float32)
    expanded = [np.broadcast_to(a, batch + np.shape(a)[np.ndim(a) - c:])
                for a, c in zip(args, (2, 0, 0, 1))]
    for index in np.ndindex(*batch):
        alone = truss.evaluate(*(a[index] for a in expanded))
        for name in members:
            assert same(getattr(r, name)[index], getattr(alone, name)), (index, name)


def test_results_index_like_the_batch():
    nodes = well_shaped_truss(np.random.default_rng(3), 12)[0].reshape(3, 4, 6, 2)
    r = truss.evaluate(nodes)
    assert len(r) == 3
    assert r[1].shape == (4,) and r[1, 2].shape == () and r[:, 1:3].shape == (3, 2)
    assert r[np.array([0, 2])].shape == (2, 4)
    one = r[2, 3]
    assert one.weight.shape == () and one.forces.shape == (27,)
    assert same(one.forces, truss.evaluate(nodes[2, 3]).forces)
    with pytest.raises(TypeError):
        len(one)
    with pytest.raises(IndexError):
        r[0, 0, 0]
    with pytest.raises(IndexError):
        r[..., 0]
    assert "TrussResult(shape=(3, 4)" in repr(r)


def test_designs_carry_their_members():
    d = truss.Design(truss.EXAMPLE_NODES)
    assert d.panel_length == 1 and d.height == 1 and same(d.loads, truss.EXAMPLE_LOADS)
    assert same(d.evaluate().forces, truss.evaluate(truss.EXAMPLE_NODES).forces)
    b = beam.Design(H, W)
    assert b.heights.dtype == np.float32 and same(b.evaluate().volume, np.float32(75000))


# ---------------------------------------------------------------- conversions

def test_other_dtypes_and_layouts_are_converted():
    rng = np.random.default_rng(4)
    h64 = rng.uniform(5, 60, (8, 5))
    w64 = rng.uniform(1, 4, (8, 5))
    expected = beam.evaluate(np.float32(h64), np.float32(w64))
    # float64, Fortran order, a strided view, nested lists, integers
    strided = np.zeros((8, 10))
    strided[:, ::2] = h64
    for h in (h64, np.asfortranarray(h64), strided[:, ::2], h64.tolist()):
        assert same(beam.evaluate(h, w64).constraints, expected.constraints)
    assert same(beam.evaluate(np.int64(H), W).volume, beam.evaluate(H, W).volume)
    # Truss nodes in every memory order: the same designs.
    nodes = well_shaped_truss(rng, 4)[0]
    expected = truss.evaluate(nodes)
    for layout in (np.asfortranarray(nodes), np.ascontiguousarray(nodes.transpose(2, 0, 1)).transpose(1, 2, 0),
                   nodes.astype(">f4"), nodes[::-1][::-1]):
        assert same(truss.evaluate(layout).forces, expected.forces)
    assert same(beam.evaluate([fractions.Fraction(int(v)) for v in H], W).volume,
                beam.evaluate(H, W).volume)


def test_nan_is_a_value_like_any_other():
    r = beam.evaluate([np.nan, 55, 50, 45, 40], W)
    assert np.isnan(r.volume) and np.isnan(r.constraints[0])
    assert r.constraints[1] == beam.evaluate(H, W).constraints[1]
    t = truss.evaluate(truss.EXAMPLE_NODES, panel_length=np.nan)
    assert np.isnan(t.weight)


# ---------------------------------------------------------------- bad arguments

@pytest.mark.parametrize("call, error, words", [
    (lambda: beam.evaluate([1, 2, 3, 4], W), ValueError, "heights must have shape (5,) or (..., 5), got shape (4,)"),
    (lambda: beam.evaluate(H, 3.0), ValueError, "widths must have shape (5,) or (..., 5), got shape ()"),
    (lambda: beam.evaluate(H, [W, [1, 2]]), ValueError, "widths must have shape (5,) or (..., 5); got a ragged sequence"),
    (lambda: beam.evaluate(["1"] * 5, W), TypeError, "heights must hold real numbers"),
    (lambda: beam.evaluate(H, [1, 2, None, 4, 5]), TypeError, "widths must hold real numbers"),
    (lambda: beam.evaluate(np.ones(5, complex), W), TypeError, "heights must hold real numbers"),
    (lambda: beam.evaluate(np.ones(5, bool), W), TypeError, "heights must hold real numbers"),
    (lambda: beam.evaluate(np.ones((3, 5)), np.ones((4, 5))), ValueError, "do not broadcast together: heights (3,), widths (4,)"),
    (lambda: truss.evaluate(np.ones(6)), ValueError, "nodes must have shape (6, 2) or (..., 6, 2), got shape (6,)"),
    (lambda: truss.evaluate(np.ones((6, 3))), ValueError, "nodes must have shape (6, 2)"),
    (lambda: truss.evaluate(np.ones((3, 6, 2)), panel_length=[1, 2]), ValueError, "nodes (3,), panel_length (2,)"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, height="1"), TypeError, "height must hold real numbers"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, panel_length=[[1], [1, 2]]), ValueError, "panel_length must be a number or an array of numbers; got a ragged sequence"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, loads=np.ones(6)), ValueError, "loads must have shape (7,) or (..., 7), got shape (6,)"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, loads=object()), TypeError, "loads must hold real numbers"),
    (lambda: beam.evaluate(H, W, threads=-1), ValueError, "threads must be None or an integer from 0 to 4294967295, got -1"),
    (lambda: beam.evaluate(H, W, threads=2**32), ValueError, "threads must be None or an integer"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, threads=1.5), TypeError, "threads must be None or a non-negative integer, got float"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, threads="2"), TypeError, "got str"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, threads=True), TypeError, "got bool"),
    (lambda: beam.Design(H, [1, 2]), ValueError, "widths must have shape (5,)"),
    (lambda: truss.Design(truss.EXAMPLE_NODES, loads="x" * 7), TypeError, "loads must hold real numbers"),
])
def test_bad_arguments_are_refused_by_name(call, error, words):
    with pytest.raises(error) as caught:
        call()
    assert words in str(caught.value)


def test_the_extension_checks_its_arrays():
    """The module below the package refuses arrays it cannot hand to the
    library as they are."""
    rows = np.ones((2, 5), np.float32)
    results = np.empty(2, beam.RESULT_DTYPE)
    frozen = np.empty(2, beam.RESULT_DTYPE)
    frozen.flags.writeable = False
    cases = [
        ((rows, rows, np.empty(2, truss.RESULT_DTYPE)), TypeError, "results must be an array of the record dtype RESULT_DTYPE"),
        ((rows, rows, np.empty((2, 1), beam.RESULT_DTYPE)), ValueError, "results must be one-dimensional"),
        ((rows, rows, np.empty(4, beam.RESULT_DTYPE)[::2]), ValueError, "results must be contiguous and aligned"),
        ((rows, rows, frozen), ValueError, "results must be writeable"),
        ((rows, np.ones((3, 5), np.float32), results), ValueError, r"widths must have shape \(2, 5\) or \(5,\)"),
        ((np.ones((2, 4), np.float32), rows, results), ValueError, r"heights must have shape \(2, 5\) or \(5,\)"),
        ((np.ones((1, 2, 5), np.float32), rows, results), ValueError, "heights must have shape"),
        ((np.ones((2, 5)), rows, results), TypeError, "heights must be an array of float32"),
    ]
    for args, error, words in cases:
        with pytest.raises(error, match=words):
            _models.beam.evaluate(*args, 1)
    # Members read in place whatever their strides: a broadcast row, a
    # strided one, one design's values for all, unaligned ones.
    strided = np.ones((2, 10), np.float32)[:, ::2]
    unaligned = np.frombuffer(b"x" + np.float32(H).tobytes(), np.float32, 5, 1)
    one = beam.evaluate(H, [1] * 5).volume
    for heights, widths in ((np.broadcast_to(np.float32(H), (2, 5)), strided),
                            (np.float32(H), strided), (unaligned, np.ones(5, np.float32))):
        _models.beam.evaluate(heights, widths, results, 1)
        assert same(results["volume"], np.repeat(one, 2))
    _models.beam.evaluate(np.float32(H), np.ones(5, np.float32), results[:0], 1)  # no design


# ---------------------------------------------------------------- threads

def test_thread_choice():
    from structural._batch import cores, thread_count
    assert thread_count(None, 1, 512) == 1
    assert thread_count(None, 1023, 512) == 1
    assert thread_count(None, 10**6, 512) == cores()
    assert thread_count(0, 5, 512) == 0 and thread_count(np.int64(3), 5, 512) == 3


def test_the_interpreter_runs_on_while_the_library_works():
    """A large batch on one thread in the background: the main thread keeps
    running meanwhile, which it could not if the lock were held."""
    nodes = well_shaped_truss(np.random.default_rng(5), 1)[0]
    batch = np.broadcast_to(nodes, (40000, 6, 2))
    began = time.perf_counter()
    truss.evaluate(batch, threads=1)
    alone = time.perf_counter() - began
    worker = threading.Thread(target=truss.evaluate, args=(batch,), kwargs={"threads": 1})
    ticks = [time.perf_counter()]
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    longest_wait = np.diff(ticks).max() if len(ticks) > 1 else alone
    assert len(ticks) > 100 and longest_wait < 0.5 * alone, (len(ticks), longest_wait, alone)


# ---------------------------------------------------------------- tables

def test_truss_tables():
    assert truss.BARS.shape == (27, 2) and truss.BARS.min() == 1 and truss.BARS.max() == 15
    assert set(truss.SUPPORTS) == {truss.PINNED_NODE, truss.ROLLER_NODE} == {14, 15}
    assert list(truss.LOADED_NODES) == [1, 2, 4, 6, 8, 10, 12]
    assert list(truss.DESIGN_NODES) == [3, 5, 7, 9, 11, 13]
    assert not truss.BARS.flags.writeable
    assert [g.name for g in truss.Guard] == ["tip_on_chord", "lever_floor", "area_floor",
                                             "length_floor", "vertical_angle", "tube_unsettled"]
    assert truss.Guard(3) == truss.Guard.tip_on_chord | truss.Guard.lever_floor
    assert [k.name for k in truss.BarKind] == ["rod", "tube"]
    assert len(beam.CONSTRAINT_NAMES) == beam.CONSTRAINTS == 21


def test_the_outline_runs_along_every_bar_once():
    """files.OUTLINE_NODES (the node at each plot point) against the bar
    table and the library's outline and node positions."""
    path = files.OUTLINE_NODES
    walked = sorted(tuple(sorted(pair)) for pair in zip(path[:-1], path[1:]))
    assert walked == sorted(tuple(sorted(bar)) for bar in truss.BARS.tolist())
    r = truss.evaluate(well_shaped_truss(np.random.default_rng(6), 1)[0][0])
    mirrored = r.node_positions[path - 1] * np.float32([1, -1])
    assert np.array_equal(r.outline, mirrored)


def test_the_design_nodes_stand_where_the_design_puts_them():
    r = truss.evaluate(truss.EXAMPLE_NODES, panel_length=2.0, height=3.0)
    placed = r.node_positions[truss.DESIGN_NODES - 1]
    assert np.array_equal(placed, truss.EXAMPLE_NODES * np.float32([2, 3]))
    assert list(r.node_positions[truss.ROLLER_NODE - 1]) == [0, 3]
    kinds = r.kinds.astype(int)
    tubes = kinds == truss.BarKind.tube
    assert tubes.any() and (r.radii[tubes] == r.reference_radius).all()


def test_matplotlib_waits_for_a_picture():
    import subprocess
    import sys
    code = "import sys, structural; structural.truss.evaluate(structural.truss.EXAMPLE_NODES); " \
           "print('matplotlib' in sys.modules)"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "False"
    assert structural.__all__ == ["beam", "truss", "files", "plot"]
