"""Shared fixtures of the package's tests: the programs and the library's
reference helper (paths from the environment ctest sets), and random designs
of every kind the drivers give, degenerate ones included.

The tests run against the package as built (ctest) or as installed from its
wheel (.ci/run); STRUCTURAL_PACKAGE_DIR names the folder the package must
come from, so that neither run tests the other's copy."""
import os
import pathlib

import numpy as np
import pytest

import structural


def pytest_configure(config):
    expected = os.environ.get("STRUCTURAL_PACKAGE_DIR")
    found = pathlib.Path(structural.__file__).resolve().parent
    if expected and found != pathlib.Path(expected).resolve():
        raise pytest.UsageError(f"the tests import structural from {found}, "
                                f"not from STRUCTURAL_PACKAGE_DIR={expected}")


def _path_from(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.skip(f"{variable} is not set (ctest sets it)")
    return pathlib.Path(value)


@pytest.fixture(scope="session")
def library_reference():
    return _path_from("STRUCTURAL_LIBRARY_REFERENCE")


@pytest.fixture(scope="session")
def examples_dir():
    return _path_from("STRUCTURAL_EXAMPLES")


@pytest.fixture(scope="session")
def programs():
    """stepspan and latticemass: the built ones that ctest names, else the
    ones the package finds (an installed wheel's)."""
    from structural import files
    found = {}
    for name, variable in files.PROGRAM_VARIABLES.items():
        try:
            found[name] = files.find_program(name)
        except FileNotFoundError:
            pytest.skip(f"{name} not found and {variable} not set")
    return found


# Values the designs draw on besides ordinary ones: zeros of both signs,
# negative, tiny, huge, subnormal, non-finite.
DEGENERATE = np.float32([0.0, -0.0, -1.0, 1e-30, 1e30, 1.5e-45, 3.0e38, 1e-8, np.inf, -np.inf,
                         np.nan])


def _sprinkle(rng, values, fraction):
    """`values` with a `fraction` of its entries replaced by degenerate ones."""
    values = np.float32(values)
    mask = rng.random(values.shape) < fraction
    values[mask] = rng.choice(DEGENERATE, size=int(mask.sum()))
    return values


def random_bits(rng, shape):
    """Floats of every bit pattern: NaNs with payloads, subnormals, all."""
    return rng.integers(0, 2**32, size=shape, dtype=np.uint64).astype(np.uint32).view(np.float32)


def beam_designs(rng, n):
    """(heights, widths), each of shape (n, 5): ordinary sizes, a sprinkling
    of degenerate values, and a tenth of the designs of random bits."""
    heights = _sprinkle(rng, rng.uniform(1, 80, (n, 5)), 0.1)
    widths = _sprinkle(rng, rng.uniform(0.5, 6, (n, 5)), 0.1)
    bits = rng.random(n) < 0.1
    heights[bits] = random_bits(rng, (int(bits.sum()), 5))
    widths[bits] = random_bits(rng, (int(bits.sum()), 5))
    return heights, widths


def truss_designs(rng, n):
    """(nodes, panel_length, height, loads) of shapes (n, 6, 2), (n,), (n,),
    (n, 7): well-shaped designs, nodes on chord nodes, on the chord and on
    each other, degenerate values and random bits."""
    k = np.arange(6)
    nodes = np.stack([rng.uniform(6.2 - k, 6.8 - k, (n, 6)), rng.uniform(0.2, 1.0, (n, 6))],
                     axis=-1).astype(np.float32)
    shape = rng.integers(0, 4, n)
    snapped = shape == 1
    nodes[snapped, :, 0] = 6 - k - rng.integers(0, 2, (int(snapped.sum()), 6))
    nodes[snapped, :, 1] = rng.integers(0, 3, (int(snapped.sum()), 6)) * 0.5 - 0.5
    odd = shape == 2
    nodes[odd] = _sprinkle(rng, nodes[odd], 0.15)
    bits = shape == 3
    nodes[bits] = np.where(rng.random((int(bits.sum()), 6, 2)) < 0.2,
                           random_bits(rng, (int(bits.sum()), 6, 2)), nodes[bits])
    panel_length = _sprinkle(rng, rng.uniform(0.3, 3, n), 0.1)
    height = _sprinkle(rng, rng.uniform(0.3, 3, n), 0.1)
    loads = _sprinkle(rng, rng.uniform(-1e4, 1e4, (n, 7)), 0.1)
    loads[rng.random((n, 7)) < 0.15] = 0
    return nodes, panel_length, height, loads


def well_shaped_truss(rng, n):
    """Designs on which no guard acts, as arrays like truss_designs'."""
    k = np.arange(6)
    nodes = np.stack([rng.uniform(6.2 - k, 6.8 - k, (n, 6)), rng.uniform(0.2, 1.0, (n, 6))],
                     axis=-1).astype(np.float32)
    return (nodes, np.float32(rng.uniform(0.5, 3, n)), np.float32(rng.uniform(0.5, 3, n)),
            np.float32(rng.uniform(-1e4, 1e4, (n, 7))))


def bits(array):
    """An array's float32 members as their bit patterns, for exact equality
    (NaN payloads and the sign of zero included)."""
    array = np.asarray(array)
    return array.view(np.uint32) if array.dtype == np.float32 else array
