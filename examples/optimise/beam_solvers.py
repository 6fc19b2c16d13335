#!/usr/bin/python3
"""The beam's least volume with each gradient optimiser's own forms.

The same problem, structural.beam.Problem, handed to SciPy's SLSQP (the
constraint dicts of minimize_arguments), SciPy's trust-constr (its Bounds and
NonlinearConstraint objects, minimize_arguments(objects=True)) and, where
NLopt's Python module is installed (Debian's python3-nlopt), NLopt's SLSQP
and MMA (Problem.nlopt_functions). Each optimiser gets the exact Jacobian of
the double-precision model; each point costs one model call, values and
Jacobian together, however often the optimiser asks for it. Every run ends
at the optimum 61914.789 (to about 1e-7); the table gives the volume the
program computes at the design found, its distance from the optimum, the
largest constraint and the model calls.

    python3 examples/optimise/beam_solvers.py
"""
from __future__ import annotations

import argparse
import importlib
import time
from typing import Any, Callable, Optional, Sequence

import numpy as np
import numpy.typing as npt
from scipy.optimize import minimize

from structural import beam

OPTIMUM = 61914.789
# trust-constr with its defaults stops about 1e-4 above the optimum: a small
# first barrier parameter and tight tolerances take it there.
TRUST_CONSTR = {"gtol": 1e-12, "xtol": 1e-14, "barrier_tol": 1e-12,
                "initial_barrier_parameter": 1e-6, "maxiter": 1000}


def scipy_slsqp(p: beam.Problem) -> npt.NDArray[Any]:
    found = minimize(**p.minimize_arguments(scaled=True), method="SLSQP",
                     options={"ftol": 1e-9, "maxiter": 100})
    return found.x * p.variable_scales  # type: ignore[no-any-return]


def scipy_trust_constr(p: beam.Problem) -> npt.NDArray[Any]:
    found = minimize(**p.minimize_arguments(objects=True), method="trust-constr",
                     options=TRUST_CONSTR)
    return found.x  # type: ignore[no-any-return]


def _nlopt() -> Any:
    """NLopt's Python module, or None where it is not installed."""
    try:
        return importlib.import_module("nlopt")
    except ImportError:
        return None


def nlopt_run(algorithm: str) -> Callable[[beam.Problem], npt.NDArray[Any]]:
    def run(p: beam.Problem) -> npt.NDArray[Any]:
        nlopt = _nlopt()
        s = p.variable_scales
        objective, constraints = p.nlopt_functions(scaled=True)
        opt = nlopt.opt(getattr(nlopt, algorithm), p.n_var)
        opt.set_lower_bounds(p.lower / s)
        opt.set_upper_bounds(p.upper / s)
        opt.set_min_objective(objective)
        opt.add_inequality_mconstraint(constraints, [1e-8] * p.n_con)
        opt.set_xtol_rel(1e-8)
        opt.set_maxeval(1000)
        return opt.optimize(p.x0 / s) * s  # type: ignore[no-any-return]
    return run


def main(argv: Optional[Sequence[str]] = None) -> dict[str, dict[str, Any]]:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.parse_args(argv)
    runs: list[tuple[str, Callable[[beam.Problem], npt.NDArray[Any]]]] = [
        ("SciPy SLSQP", scipy_slsqp), ("SciPy trust-constr", scipy_trust_constr)]
    if _nlopt() is not None:
        runs += [("NLopt SLSQP", nlopt_run("LD_SLSQP")), ("NLopt MMA", nlopt_run("LD_MMA"))]
    else:
        print("NLopt's Python module is not installed: its runs are left out")
    found: dict[str, dict[str, Any]] = {}
    print(f"{'optimiser':20} {'volume':>14} {'from optimum':>13} {'worst constraint':>17} "
          f"{'model calls':>12} {'seconds':>8}")
    for name, run in runs:
        p = beam.Problem()
        began = time.perf_counter()
        x = run(p)
        seconds = time.perf_counter() - began
        calls = p.evaluations
        v = p.evaluate(x)
        volume = float(v.objective)
        found[name] = {"x": x, "volume": volume, "constraints": np.array(v.constraints),
                       "calls": calls, "seconds": seconds}
        print(f"{name:20} {volume:14.6f} {volume / OPTIMUM - 1:+13.1e} "
              f"{float(v.constraints.max()):+17.1e} {calls:12d} {seconds:8.3f}")
    return found


if __name__ == "__main__":
    main()
