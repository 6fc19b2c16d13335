"""Arrays in and out: shapes and broadcasting, the conversions accepted, every
bad argument refused with the argument's name, the result objects, the
tables of the truss, and the interpreter lock released while the library
works."""
import decimal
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


def test_infinities_and_the_largest_single_values_are_taken_as_they_are():
    """Only finite values that single precision cannot hold are refused; an
    explicit infinity is a value, and a value that rounds to the largest
    single-precision number is that number, as in the programs' input."""
    largest = np.finfo(np.float32).max
    r = beam.evaluate([np.inf, 55, 50, 45, 40], [3, 3, 3, 3, -np.inf])
    assert np.isinf(r.volume) or np.isnan(r.volume)
    for near in (3.4028235e38, 3.40282356e38, decimal.Decimal("3.4028235e38")):
        assert beam.Design([near] * 5, W).heights[0] == largest
    assert same(truss.evaluate(truss.EXAMPLE_NODES, loads=[-np.inf] * 7).forces,
                truss.evaluate(truss.EXAMPLE_NODES, loads=np.float32([-np.inf] * 7)).forces)


def test_a_conversion_to_double_keeps_what_double_holds():
    """The same checks for callers that keep double precision: 1e39 is a
    value, a number beyond double is refused by name."""
    from structural._batch import Member, batch_rows, convert
    x = Member("x", (2,))
    kept = convert([1e39, 0.1], x, np.float64)
    assert kept.dtype == np.float64 and kept[0] == 1e39 and kept[1] == 0.1
    with pytest.raises(ValueError, match=r"x\[1\] is an integer of 401 digits, beyond double precision"):
        convert([1, 10**400], x, np.float64)
    with pytest.raises(ValueError, match=r"x\[0\] is 1e\+39, beyond single precision"):
        convert([1e39, 0.1], x)
    shape, (rows,) = batch_rows([x], [np.ones((3, 2), np.float32)], np.float64)
    assert shape == (3,) and rows.dtype == np.float64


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
    # Finite values beyond single precision, as the programs refuse them.
    (lambda: beam.evaluate([10**400] * 5, W), ValueError, "heights[0] is an integer of 401 digits, beyond double precision"),
    (lambda: beam.evaluate([1e39] * 5, W), ValueError, "heights[0] is 1e+39, beyond single precision (largest 3.4028235e+38)"),
    (lambda: beam.evaluate(H, [[3.0] * 5, [3, 3, 3, 3.4028236e38, 3]]), ValueError, "widths[1, 3] is 3.4028236e+38, beyond single precision"),
    (lambda: beam.evaluate(H, [3, 3, 3, 10**39, 3]), ValueError, "widths[3] is 1e+39, beyond single precision"),
    (lambda: beam.evaluate([fractions.Fraction(10**400)] * 5, W), ValueError, "heights[0] is Fraction(1000"),
    (lambda: beam.evaluate([decimal.Decimal("1e400")] * 5, W), ValueError, "heights[0] is Decimal('1E+400'), beyond double precision"),
    (lambda: beam.evaluate(np.full(5, 2**200, np.longdouble), W), ValueError, "heights[0] is 1.606938044258990275"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, loads=[1e39] + [-5000] * 6), ValueError, "loads[0] is 1e+39, beyond single precision"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, panel_length=-1e39), ValueError, "panel_length is -1e+39, beyond single precision"),
    (lambda: truss.evaluate(truss.EXAMPLE_NODES, height=[1.0, 1e300]), ValueError, "height[1] is 1e+300"),
    (lambda: truss.Design(truss.EXAMPLE_NODES.astype(float) * 1e38), ValueError, "nodes[0, 0] is 6.5e+38"),
    # The same checks where double precision is kept: the derivatives, the problems.
    (lambda: beam.derivatives([10**400] * 5, W), ValueError, "heights[0] is an integer of 401 digits, beyond double precision"),
    (lambda: truss.derivatives(truss.EXAMPLE_NODES, loads=["x"] * 7), TypeError, "loads must hold real numbers"),
    (lambda: beam.Problem().evaluate([1] * 9 + [10**400]), ValueError, "X[9] is an integer of 401 digits"),
    (lambda: truss.Problem().evaluate(np.ones(11)), ValueError, "X must have shape (12,) or (..., 12), got shape (11,)"),
    (lambda: truss.Design(truss.EXAMPLE_NODES, loads="x" * 7), TypeError, "loads must hold real numbers"),
])
def test_bad_arguments_are_refused_by_name(call, error, words):
    with pytest.raises(error) as caught:
        call()
    assert words in str(caught.value)


def test_the_extension_takes_only_the_arrays_the_package_makes():
    """The module below the package checks nothing for the caller (the
    package's modules do, naming the argument) but refuses, without reading
    or writing out of bounds, any array the package would not make."""
    rows = np.ones((2, 5), np.float32)
    results = np.empty(2, beam.RESULT_DTYPE)
    frozen = np.empty(2, beam.RESULT_DTYPE)
    frozen.flags.writeable = False
    cases = [
        ((rows, rows, np.empty(2, truss.RESULT_DTYPE)), "results"),
        ((rows, rows, np.empty((2, 1), beam.RESULT_DTYPE)), "results"),
        ((rows, rows, np.empty(4, beam.RESULT_DTYPE)[::2]), "results"),
        ((rows, rows, frozen), "results"),
        ((rows, np.ones((3, 5), np.float32), results), "widths"),
        ((np.ones((2, 4), np.float32), rows, results), "heights"),
        ((np.ones((1, 2, 5), np.float32), rows, results), "heights"),
        ((np.ones((2, 5)), rows, results), "heights"),
    ]
    for args, name in cases:
        with pytest.raises(ValueError, match=f"structural._models: {name} is not an array the package makes"):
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


def run_child(code, limits=(), timeout=60):
    """Runs `code` in a child interpreter (with resource `limits`, pairs of a
    resource and its soft and hard limit); returns its standard output."""
    import os
    import resource
    import subprocess
    import sys

    def limit():
        for which, value in limits:
            resource.setrlimit(which, (value, value))
    environment = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    out = subprocess.run([sys.executable, "-c", code], preexec_fn=limit, env=environment,
                         capture_output=True, text=True, timeout=timeout)
    assert out.returncode == 0, out.stderr
    return out.stdout


def test_threads_that_cannot_start_are_refused_at_once():
    """Under an address-space limit that leaves room for the stacks of a few
    dozen threads: more threads than that are refused before any starts,
    naming threads, but a batch needs no more threads than designs, so a
    small batch runs on any count."""
    import resource
    code = """if True:
        import time, numpy as np
        from structural import beam, truss
        nodes = np.broadcast_to(truss.EXAMPLE_NODES, (10**5, 6, 2))
        began = time.perf_counter()
        try:
            truss.evaluate(nodes, threads=10**6)
        except ValueError as e:
            print(time.perf_counter() - began)
            print(e)
        r = truss.evaluate(nodes[:3], threads=10**6)
        print(bool((r.weight == truss.evaluate(truss.EXAMPLE_NODES).weight).all()))
        try:
            beam.evaluate(np.ones((40000, 5)), np.ones(5), threads=1000)
        except ValueError as e:
            print(e)
    """
    out = run_child(code, [(resource.RLIMIT_AS, 1 << 30)]).splitlines()
    assert len(out) == 4, out
    assert float(out[0]) < 0.1
    assert out[1].startswith("threads=1000000: this batch of 100000 designs would run on 100000 "
                             "threads, more than this process can start (about ")
    assert "address-space limit" in out[1]
    assert out[2] == "True"
    assert out[3].startswith("threads=1000: this batch of 40000 designs would run on 1000 threads")


def test_threads_within_the_stated_limits_that_still_cannot_start_are_done_without():
    """Address-space limits stepped through the band where the stated limits
    let 64 threads pass but not all of them can start: each batch is either
    refused by name or runs on the threads that did start, with the bits of
    one thread, never an error of its own."""
    import resource
    code = """if True:
        import resource, numpy as np
        from structural import truss
        nodes = np.broadcast_to(truss.EXAMPLE_NODES, (20000, 6, 2))
        expected = truss.evaluate(truss.EXAMPLE_NODES).weight
        _, hard = resource.getrlimit(resource.RLIMIT_AS)
        with open("/proc/self/statm") as f:
            used = int(f.read().split()[0]) * resource.getpagesize()
        stack = 8 << 20  # the default, which this child keeps
        for stacks in range(80, 40, -2):  # room for 80 down to 40 thread stacks
            resource.setrlimit(resource.RLIMIT_AS, (used + stacks * stack, hard))
            try:
                r = truss.evaluate(nodes, threads=64)
                print("same" if (r.weight == expected).all() else "other bits", flush=True)
            except ValueError as e:
                print("refused" if str(e).startswith("threads=64:") else repr(e), flush=True)
    """
    out = run_child(code, [(resource.RLIMIT_STACK, 8 << 20)]).splitlines()
    assert set(out) == {"same", "refused"}, out


def test_cores_are_the_affinity_masks():
    """The package's core count is the library's, and both follow the
    process's affinity mask: a child confined to one CPU counts one and
    runs a large batch with threads=None on one thread."""
    import os
    from structural._batch import cores
    from structural import _models
    assert cores() == _models.cores() == len(os.sched_getaffinity(0))
    code = """if True:
        import os
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        from structural import _models
        from structural._batch import cores, thread_count
        print(_models.cores(), cores(), thread_count(None, 10**6, 512))
    """
    assert run_child(code).split() == ["1", "1", "1"]


def test_a_signal_stops_a_long_batch_at_once_and_leaves_no_thread_at_work():
    """Ctrl-C (SIGINT) sent to a child interpreter in a batch of 3 x 10^6
    truss designs, seconds of work, on one thread and on two (0.3 s in, a
    few hundred megabytes of results written): KeyboardInterrupt comes within
    a tenth of a second or so, and the process then uses no processor time:
    no thread of the batch runs on."""
    import signal
    import subprocess
    import sys
    code = """if True:
        import sys, time, numpy as np
        from structural import truss
        nodes = np.broadcast_to(truss.EXAMPLE_NODES, (3 * 10**6, 6, 2))
        print("go", flush=True)
        try:
            truss.evaluate(nodes, threads=int(sys.argv[1]))
            print("finished", flush=True)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
            busy = time.process_time()
            time.sleep(0.3)
            print(time.process_time() - busy, flush=True)
    """
    for threads in (1, 2):
        child = subprocess.Popen([sys.executable, "-c", code, str(threads)],
                                 stdout=subprocess.PIPE, text=True)
        try:
            assert child.stdout.readline() == "go\n"
            time.sleep(0.3)
            sent = time.perf_counter()
            child.send_signal(signal.SIGINT)
            assert child.stdout.readline() == "interrupted\n"
            waited = time.perf_counter() - sent
            after = float(child.stdout.readline())
        finally:
            child.kill()
            child.wait()
        assert waited < 0.25, (threads, waited)
        assert after < 0.03, (threads, after)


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
    """truss.OUTLINE_NODES (the node at each plot point) against the bar
    table and the library's outline and node positions."""
    path = truss.OUTLINE_NODES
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
