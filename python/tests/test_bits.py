"""The package gives the library's bits: for random designs, degenerate ones
and random bit patterns included, every member of every result of
structural.beam.evaluate and structural.truss.evaluate is bit for bit what
the library's single form gives, run by the C++ helper library_reference, at
several thread counts.

The helper's designs are laid out here from the headers' structs, and its
results read with dtypes written here from them, so that a fault in the
package's own record layout shows too."""
import subprocess

import numpy as np
import pytest

from conftest import beam_designs, bits, truss_designs
from structural import beam, truss

# The headers' Result structs, member by member with natural alignment.
BEAM_RESULT = np.dtype([("volume", "<f4"), ("constraints", "<f4", (21,))])
TRUSS_RESULT = np.dtype({
    "names": ["weight", "angles", "min_length", "max_length", "forces", "radii", "lengths",
              "node_positions", "outline", "guards", "kinds", "reference_radius",
              "inner_radii", "bar_weights", "equilibrium_residual", "sound"],
    "formats": ["<f4", ("<f4", (6,)), "<f4", "<f4", ("<f4", (27,)), ("<f4", (27,)),
                ("<f4", (27,)), ("<f4", (15, 2)), ("<f4", (28, 2)), "<u4", ("u1", (27,)), "<f4",
                ("<f4", (27,)), ("<f4", (27,)), "<f4", "?"],
    "offsets": [0, 4, 28, 32, 36, 144, 252, 360, 480, 704, 708, 736, 740, 848, 956, 960],
    "itemsize": 964})


def library_results(helper, model, designs, result_dtype, folder):
    """The library's single form on `designs`, an (n, k) float32 array laid
    out as n Design structs."""
    designs_file, results_file = folder / f"{model}.designs", folder / f"{model}.results"
    np.ascontiguousarray(designs, dtype=np.float32).tofile(designs_file)
    subprocess.run([helper, model, "results", designs_file, results_file], check=True)
    return np.fromfile(results_file, dtype=result_dtype)


def assert_same_bits(result, expected):
    """`result` (over a batch of shape (n,), or one design for n = 1) holds
    the bits of the records `expected`."""
    for field in expected.dtype.names:
        got, want = bits(getattr(result, field)), bits(expected[field])
        assert got.shape == want.shape[len(want.shape) - got.ndim:], field
        got = got.reshape(want.shape)
        differ = np.nonzero((got != want).reshape(len(want), -1).any(axis=1))[0]
        assert differ.size == 0, f"{field} differs for designs {differ[:10]}"


def test_the_record_dtypes_are_the_structs():
    assert beam.RESULT_DTYPE == BEAM_RESULT
    assert truss.RESULT_DTYPE == TRUSS_RESULT
    assert beam.DESIGN_DTYPE == np.dtype([("heights", "<f4", (5,)), ("widths", "<f4", (5,))])
    assert truss.DESIGN_DTYPE == np.dtype([("nodes", "<f4", (6, 2)), ("panel_length", "<f4"),
                                           ("height", "<f4"), ("loads", "<f4", (7,))])


@pytest.fixture(scope="module")
def beam_case(library_reference, tmp_path_factory):
    heights, widths = beam_designs(np.random.default_rng(9), 6000)
    expected = library_results(library_reference, "beam", np.hstack([heights, widths]),
                               BEAM_RESULT, tmp_path_factory.mktemp("beam"))
    return heights, widths, expected


@pytest.fixture(scope="module")
def truss_case(library_reference, tmp_path_factory):
    nodes, panel_length, height, loads = truss_designs(np.random.default_rng(10), 3000)
    laid_out = np.hstack([nodes.reshape(-1, 12), panel_length[:, None], height[:, None], loads])
    expected = library_results(library_reference, "truss", laid_out, TRUSS_RESULT,
                               tmp_path_factory.mktemp("truss"))
    return (nodes, panel_length, height, loads), expected


@pytest.mark.parametrize("threads", [1, 3, 0, None])
def test_beam_results_are_the_library_bits(beam_case, threads):
    heights, widths, expected = beam_case
    assert_same_bits(beam.evaluate(heights, widths, threads=threads), expected)


@pytest.mark.parametrize("threads", [1, 3, 0, None])
def test_truss_results_are_the_library_bits(truss_case, threads):
    (nodes, panel_length, height, loads), expected = truss_case
    assert_same_bits(truss.evaluate(nodes, panel_length, height, loads, threads=threads),
                     expected)


def test_degenerate_designs_are_among_the_compared(beam_case, truss_case):
    """The comparisons above cover non-finite results and every guard."""
    _, _, beam_expected = beam_case
    assert np.isnan(beam_expected["constraints"]).any()
    assert np.isinf(beam_expected["constraints"]).any()
    _, truss_expected = truss_case
    acted = np.bitwise_or.reduce(truss_expected["guards"])
    assert acted == truss.ALL_GUARDS
    assert (truss_expected["guards"] == 0).mean() > 0.2


def test_one_design_at_a_time_is_the_batch(truss_case):
    (nodes, panel_length, height, loads), expected = truss_case
    for i in range(0, 3000, 250):
        assert_same_bits(truss.evaluate(nodes[i], panel_length[i], height[i], loads[i]),
                         expected[i:i + 1])
