"""The double-precision models and their derivatives through the package:
the library's bits (run by the C++ helper library_reference), float64 kept as
given, broadcasting and errors as evaluate's, the batch at several thread
counts, and the partials against central differences of the values."""
import subprocess

import numpy as np
import pytest

from conftest import well_shaped_truss
from structural import beam, truss

H = [60.0, 55.0, 50.0, 45.0, 40.0]
W = [3.0, 3.0, 3.0, 3.0, 3.0]


def same64(a, b):
    return np.array_equal(np.asarray(a, np.float64).view(np.uint64),
                          np.asarray(b, np.float64).view(np.uint64))


def library_derivatives(helper, model, designs, dtype, folder):
    """The library's single form of derivatives on `designs`, an (n, k)
    float64 array laid out as n DesignD structs."""
    designs_file, results_file = folder / f"{model}.designsd", folder / f"{model}.derivatives"
    np.ascontiguousarray(designs, dtype=np.float64).tofile(designs_file)
    subprocess.run([helper, model, "derivatives", designs_file, results_file], check=True)
    return np.fromfile(results_file, dtype=dtype)


def assert_same(result, records):
    for field in records.dtype.names:
        got = np.asarray(getattr(result, field))
        want = records[field].reshape(got.shape)
        assert np.ascontiguousarray(got).tobytes() == np.ascontiguousarray(want).tobytes(), field


def random_beams(rng, n):
    return rng.uniform(5, 80, (n, 5)), rng.uniform(1, 6, (n, 5))


def test_beam_derivatives_are_the_librarys(library_reference, tmp_path):
    heights, widths = random_beams(np.random.default_rng(3), 2000)
    heights[:5] = [[5] * 5, [1e-3] * 5, [1e4] * 5, [0] * 5, [np.nan] * 5]
    expected = library_derivatives(library_reference, "beam", np.hstack([heights, widths]),
                                   beam.DERIVATIVES_DTYPE, tmp_path)
    for threads in (1, 2, 0):
        assert_same(beam.derivatives(heights, widths, threads=threads), expected)


def test_truss_derivatives_are_the_librarys(library_reference, tmp_path):
    nodes, panel_length, height, loads = well_shaped_truss(np.random.default_rng(4), 300)
    nodes = nodes.astype(np.float64) + np.random.default_rng(5).normal(0, 1e-3, nodes.shape)
    laid_out = np.hstack([nodes.reshape(-1, 12), panel_length[:, None], height[:, None], loads])
    expected = library_derivatives(library_reference, "truss", laid_out,
                                   truss.DERIVATIVES_DTYPE, tmp_path)
    for threads in (1, 2, 0):
        assert_same(truss.derivatives(nodes, panel_length, height, loads, threads=threads),
                    expected)


def test_float64_is_kept_and_single_precision_converts_exactly():
    # 60.1 is no single-precision number: the double model takes it as given.
    h = np.array([60.1, 55, 50, 45, 40])
    d = beam.derivatives(h, W)
    assert d.volume == 100 * (3 * 60.1 + 3 * 55 + 3 * 50 + 3 * 45 + 3 * 40)
    assert d.d_volume.tolist() == [300.0] * 5 + (100 * h).tolist()
    # A float32 design is its float64 value.
    assert same64(beam.derivatives(np.float32(h), W).volume,
                  beam.derivatives(np.float32(h).astype(np.float64), W).volume)
    r = beam.evaluate(h, W)
    assert abs(d.constraints - r.constraints).max() < 1e-5


@pytest.mark.parametrize("heights, widths, batch", [
    ((5,), (5,), ()),
    ((3, 5), (5,), (3,)),
    ((2, 1, 5), (4, 5), (2, 4)),
    ((0, 5), (5,), (0,)),
])
def test_beam_shapes_broadcast(heights, widths, batch):
    rng = np.random.default_rng(1)
    h, w = rng.uniform(5, 60, heights), rng.uniform(1, 4, widths)
    d = beam.derivatives(h, w)
    assert d.shape == batch
    for field, core in (("volume", ()), ("constraints", (21,)), ("d_volume", (10,)),
                        ("d_constraints", (21, 10))):
        value = getattr(d, field)
        assert value.shape == batch + core and value.dtype == np.float64, field
    hb, wb = np.broadcast_to(h, batch + (5,)), np.broadcast_to(w, batch + (5,))
    for index in np.ndindex(*batch):
        alone = beam.derivatives(hb[index], wb[index])
        assert same64(d.d_constraints[index], alone.d_constraints)


@pytest.mark.parametrize("call, error, words", [
    (lambda: beam.derivatives(H, [1, 2]), ValueError, "widths must have shape (5,) or (..., 5), got shape (2,)"),
    (lambda: beam.derivatives(["1"] * 5, W), TypeError, "heights must hold real numbers"),
    (lambda: beam.derivatives(np.ones((3, 5)), np.ones((4, 5))), ValueError, "do not broadcast together"),
    (lambda: beam.derivatives(H, W, threads=-1), ValueError, "threads must be None or an integer"),
    (lambda: truss.derivatives(np.ones(6)), ValueError, "nodes must have shape (6, 2) or (..., 6, 2)"),
    (lambda: truss.derivatives(truss.EXAMPLE_NODES, loads=np.ones(6)), ValueError, "loads must have shape (7,)"),
    (lambda: truss.derivatives(truss.EXAMPLE_NODES, height="1"), TypeError, "height must hold real numbers"),
    (lambda: truss.derivatives(truss.EXAMPLE_NODES, threads=1.5), TypeError, "got float"),
])
def test_bad_arguments_are_refused_by_name(call, error, words):
    with pytest.raises(error) as caught:
        call()
    assert words in str(caught.value)


def central_differences(f, x, step):
    """d f / d x_j by central differences, stacked on the last axis."""
    columns = []
    for j in range(x.size):
        e = np.zeros_like(x)
        e.flat[j] = step * max(abs(x.flat[j]), 1e-3)
        columns.append((f(x + e) - f(x - e)) / (2 * e.flat[j]))
    return np.stack(columns, axis=-1)


def test_beam_partials_are_the_slopes_of_the_values():
    x = np.concatenate(random_beams(np.random.default_rng(8), 1), axis=1)[0]
    d = beam.derivatives(x[:5], x[5:])
    fd = central_differences(lambda v: beam.derivatives(v[:5], v[5:]).constraints, x, 1e-6)
    assert np.allclose(fd, d.d_constraints, rtol=1e-7, atol=1e-12)


def test_truss_partials_are_the_slopes_of_the_values():
    nodes = np.float64(truss.EXAMPLE_NODES)
    x = np.concatenate([nodes.ravel(), [1.0, 1.0], np.float64(truss.EXAMPLE_LOADS)])

    def value(v):
        return truss.derivatives(v[:12].reshape(6, 2), v[12], v[13], v[14:]).weight

    d = truss.derivatives(nodes)
    fd = central_differences(value, x, 1e-6)
    assert np.allclose(fd, d.d_weight, rtol=1e-6, atol=1e-12)
