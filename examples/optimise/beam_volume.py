#!/usr/bin/python3
"""Least volume of the stepped cantilever beam, with SciPy's SLSQP.

Minimises the volume of the five-segment beam of stepspan over its five
heights and five widths, subject to its 21 constraints (each zero or negative
when met), from the example design of examples/beam/BeamIn.txt, as the problem object
structural.beam.Problem states it (box, start, the constraints each divided
by its scale). It runs the optimisation in-process with the problem's exact
Jacobian (Problem.jacobian, from the model in double precision), then with
finite differences of structural.beam.evaluate, and through the program and
its files with structural.files.run_stepspan, one run per design. All reach
the same optimum: a driver can move between them.

Exact derivatives. Problem.minimize_arguments(scaled=True) hands SLSQP the
volume and the scaled constraints with their exact Jacobian, the variables
relative to the start: one evaluation and one Jacobian per iteration.

Finite differences. The programs and evaluate work in single precision: a design value is
rounded to a float32 (about 7 significant digits) before the model sees it,
so SciPy's default steps (1.5e-8 absolute) change nothing and give zero
derivatives, which ends SLSQP at its start. Steps below about 1e-6 of a value
change nothing, steps near it only a few bits. This script takes central
differences with a step of 1e-3 of each value (relative error about 1e-4 from
rounding the volume and constraints to single precision, the truncation error
far below that), and divides by the step as rounded to single precision. The
value and all 20 perturbed designs go to the model in one batch of 21.

    python3 examples/optimise/beam_volume.py [--picture FILE] [--no-files] [--starts N]
"""
from __future__ import annotations

import argparse
import concurrent.futures
import pathlib
import sys
import tempfile
import time
from typing import Any, Callable, Optional, Sequence

import numpy as np
import numpy.typing as npt
from scipy.optimize import minimize

import structural
from structural import beam, files

STEP = 1e-3  # relative central-difference step; see the module's text
# A constraint counts as active within this distance of its limit, each over
# its scale (structural.beam.Problem.constraint_scales).
ACTIVE = 1e-4

Array = npt.NDArray[Any]
# An evaluator: volumes (n,) and constraints (n, 21) of designs (n, 10).
Evaluator = Callable[[Array], tuple[Array, Array]]


PROBLEM = beam.Problem()


def in_process(designs: Array) -> tuple[Array, Array]:
    """Volumes and constraints of designs of shape (n, 10), in-process."""
    result = beam.evaluate(designs[:, :5], designs[:, 5:])
    return result.volume, result.constraints


def through_files(folder: pathlib.Path, program: Optional[str] = None, runs: int = 4) -> Evaluator:
    """An evaluator like in_process that runs stepspan once per design through
    BeamIn.txt and BeamOut.txt, `runs` at a time, each in its own folder
    under `folder`."""
    folders = [pathlib.Path(folder) / f"run{i}" for i in range(runs)]

    def run(i: int, design: Array) -> beam.BeamResult:
        return files.run_stepspan(beam.Design(design[:5], design[5:]), folders[i % runs],
                                  program=program)

    def evaluate(designs: Array) -> tuple[Array, Array]:
        # Each thread keeps to its own folder: designs i, i + runs, ...
        with concurrent.futures.ThreadPoolExecutor(runs) as pool:
            chunks = pool.map(lambda i: [run(i, d) for d in designs[i::runs]], range(runs))
            results: list[Any] = [None] * len(designs)
            for i, chunk in enumerate(chunks):
                results[i::runs] = chunk
        return (np.array([r.volume for r in results]),
                np.array([r.constraints for r in results]))
    return evaluate


class _Differences:
    """A stand-in for the problem's evaluate and jacobian: the volume and the
    constraints over the problem's scales from `evaluate`, the Jacobian from
    central differences, all from one batch per design; SLSQP asks for each
    at the same point."""

    def __init__(self, evaluate: Evaluator, step: float) -> None:
        self.evaluate, self.step = evaluate, step
        self.key: Optional[bytes] = None
        self.value = np.zeros(22)
        self.jacobian = np.zeros((22, 10))
        self.designs = 0  # designs evaluated
        self.batches = 0  # calls of the model

    def at(self, x: Array) -> tuple[Array, Array]:
        x32 = np.asarray(x, np.float32)
        if self.key != x32.tobytes():
            h = np.float32(self.step) * np.maximum(np.abs(x32), np.float32(1e-3))
            plus, minus = x32 + np.diag(h), x32 - np.diag(h)
            batch = np.vstack([x32[None, :], plus, minus])
            volume, constraints = self.evaluate(batch)
            self.designs += len(batch)
            self.batches += 1
            width = (plus.diagonal() - minus.diagonal()).astype(np.float64)  # steps as stored
            scales = np.concatenate([[1.0], PROBLEM.constraint_scales])
            values = np.column_stack([volume, constraints]).astype(np.float64) / scales
            self.value = values[0]
            self.jacobian = ((values[1:11] - values[11:21]) / width[:, None]).T
            self.key = x32.tobytes()
        return self.value, self.jacobian


def _difference_arguments(model: _Differences, start: Array) -> dict[str, Any]:
    """minimize's arguments as Problem.minimize_arguments(scaled=True) lays
    them out, over the finite differences of `model`."""
    s = PROBLEM.variable_scales
    volume = model.at(start)[0][0]
    return {"fun": lambda u: model.at(u * s)[0][0] / volume,
            "x0": start / s,
            "jac": lambda u: model.at(u * s)[1][0] * s / volume,
            "bounds": list(zip(PROBLEM.lower / s, PROBLEM.upper / s)),
            "constraints": [{"type": "ineq", "fun": lambda u: -model.at(u * s)[0][1:],
                             "jac": lambda u: -model.at(u * s)[1][1:] * s}]}


def optimise(evaluate: Optional[Evaluator] = None, step: float = STEP,
             start: Optional[npt.ArrayLike] = None) -> dict[str, Any]:
    """SLSQP from the example design (or `start`, ten sizes) with the
    problem's exact Jacobian, or with central differences of `evaluate` when
    given; returns a dict of the optimum."""
    start = PROBLEM.x0 if start is None else np.asarray(start, np.float64)
    points: set[bytes] = set()
    if evaluate is None:
        arguments = PROBLEM.minimize_arguments(start, scaled=True)
        # One model call (structural.beam.derivatives) gives the values and
        # the Jacobian at a point: count the points asked for.
        def counted(f: Callable[[Array], Any]) -> Callable[[Array], Any]:
            def call(u: Array) -> Any:
                points.add(u.tobytes())
                return f(u)
            return call
        for key in ("fun", "jac"):
            arguments[key] = counted(arguments[key])
    else:
        model = _Differences(evaluate, step)
        arguments = _difference_arguments(model, start)
    began = time.perf_counter()
    found = minimize(**arguments, method="SLSQP", options={"maxiter": 100, "ftol": 1e-6})
    seconds = time.perf_counter() - began
    x = found.x * PROBLEM.variable_scales
    # The values as the program gives them.
    volume, constraints = (v[0] for v in in_process(x.astype(np.float32)[None, :]))
    if evaluate is None:
        designs = batches = len(points)
    else:
        designs, batches = model.designs, model.batches
    return {"x": x.astype(np.float32), "volume": volume, "constraints": constraints,
            "success": found.success, "message": found.message, "iterations": found.nit,
            "designs": designs, "batches": batches, "seconds": seconds}


def report(title: str, optimum: dict[str, Any]) -> None:
    x = optimum["x"]
    print(f"{title}: volume {optimum['volume']:.6f} after {optimum['iterations']} iterations, "
          f"{optimum['batches']} model calls, {optimum['designs']} designs, "
          f"{optimum['seconds']:.3f} s ({optimum['message']})")
    print("  heights " + " ".join(f"{v:.6g}" for v in x[:5]))
    print("  widths  " + " ".join(f"{v:.6g}" for v in x[5:]))
    scaled = optimum["constraints"] / PROBLEM.constraint_scales
    active = [f"{name} ({g:+.1e})" for name, g in zip(PROBLEM.constraint_names, scaled)
              if g > -ACTIVE]
    print("  active: " + ", ".join(active))


def starts(count: int, seed: int) -> None:
    """SLSQP with each Jacobian from `count` random designs in the box the
    bounds leave (heights 5 to 80, widths 1 to 6): the optima, iterations,
    model calls and time of each, summed."""
    rng = np.random.default_rng(seed)
    points = np.hstack([rng.uniform(5, 80, (count, 5)), rng.uniform(1, 6, (count, 5))])
    evaluators: tuple[tuple[str, Optional[Evaluator]], ...] = (("exact derivatives", None),
                                                             ("finite differences", in_process))
    for name, evaluate in evaluators:
        runs = [optimise(evaluate, start=p) for p in points]
        best = min(r["volume"] for r in runs if r["constraints"].max() < 1e-5)
        at_best = sum(r["volume"] <= best * (1 + 1e-6) and r["constraints"].max() < 1e-5 for r in runs)
        print(f"{count} random starts, {name}: {at_best} reach {best:.3f}; "
              f"{sum(r['iterations'] for r in runs)} iterations, "
              f"{sum(r['batches'] for r in runs)} model calls, "
              f"{sum(r['designs'] for r in runs)} designs, "
              f"{sum(r['seconds'] for r in runs):.3f} s")


def main(argv: Optional[Sequence[str]] = None) -> dict[str, Any]:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--picture", default="beam_volume.png",
                        help="where to save the picture of the optimum (default %(default)s)")
    parser.add_argument("--no-files", action="store_true",
                        help="skip the optimisation through stepspan and its files")
    parser.add_argument("--program", help="the stepspan to run (default: structural.files.find_program)")
    parser.add_argument("--starts", type=int, default=0,
                        help="also compare the two Jacobians from N random starts (default none)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random starts")
    args = parser.parse_args(argv)

    optima = {"in-process": optimise()}
    report("in-process, exact derivatives", optima["in-process"])
    optima["differences"] = optimise(in_process)
    report("in-process, finite differences", optima["differences"])
    if not args.no_files:
        with tempfile.TemporaryDirectory(prefix="beam_volume.") as folder:
            optima["files"] = optimise(through_files(pathlib.Path(folder), args.program))
        report("through stepspan's files", optima["files"])
        a, b = optima["in-process"], optima["files"]
        print(f"the two optima differ by {abs(a['volume'] - b['volume']) / a['volume']:.1e} "
              f"of the volume and at most {np.max(np.abs(a['x'] - b['x'])):.1e} in a size")

    if args.starts:
        starts(args.starts, args.seed)

    x = optima["in-process"]["x"]
    design = beam.Design(x[:5], x[5:])
    picture = structural.plot.beam(design, design.evaluate())
    picture.figure.savefig(args.picture, dpi=120)
    print(f"picture of the optimum: {args.picture}")
    return optima


if __name__ == "__main__":
    main()
    sys.exit(0)
