#!/usr/bin/python3
"""Least volume of the stepped cantilever beam, with SciPy's SLSQP.

Minimises the volume of the five-segment beam of stepspan over its five
heights and five widths, subject to its 21 constraints (each zero or negative
when met), from the example design of examples/beam/BeamIn.txt. It runs the
optimisation twice: in-process with structural.beam.evaluate, and through the
program and its files with structural.files.run_stepspan, one run per design.
Both reach the same optimum: a driver can move between the two.

Finite differences. The model works in single precision: a design value is
rounded to a float32 (about 7 significant digits) before the model sees it,
so SciPy's default steps (1.5e-8 absolute) change nothing and give zero
derivatives, which ends SLSQP at its start. Steps below about 1e-6 of a value
change nothing, steps near it only a few bits. This script takes central
differences with a step of 1e-3 of each value (relative error about 1e-4 from
rounding the volume and constraints to single precision, the truncation error
far below that), and divides by the step as rounded to single precision. The
value and all 20 perturbed designs go to the model in one batch of 21.

    python3 examples/optimise/beam_volume.py [--picture FILE] [--no-files]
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

START_HEIGHTS = (60.0, 55.0, 50.0, 45.0, 40.0)
START_WIDTHS = (3.0, 3.0, 3.0, 3.0, 3.0)
STEP = 1e-3  # relative central-difference step; see the module's text
# A constraint counts as active within this distance of its limit (the
# normalised ones are fractions of the limit, the others lengths).
ACTIVE = 1e-4

Array = npt.NDArray[Any]
# An evaluator: volumes (n,) and constraints (n, 21) of designs (n, 10).
Evaluator = Callable[[Array], tuple[Array, Array]]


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


class _Model:
    """Value and central-difference Jacobian of the volume and constraints at
    one design, from one batch; SLSQP asks for each at the same point."""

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
            values = np.column_stack([volume, constraints]).astype(np.float64)
            self.value = values[0]
            self.jacobian = ((values[1:11] - values[11:21]) / width[:, None]).T
            self.key = x32.tobytes()
        return self.value, self.jacobian


# SLSQP does best with quantities of order one. The sizes are taken relative
# to the start design, the volume relative to the start's volume, and the
# constraints in length units relative to their bound's constant: height - 20
# width over 20, 1 - width over 1, 5 - height over 5.
CONSTRAINT_SCALE = np.array([1.0] * 6 + [1 / 20] * 5 + [1.0] * 5 + [1 / 5] * 5)


def optimise(evaluate: Evaluator, step: float = STEP) -> dict[str, Any]:
    """SLSQP from the example design; returns a dict of the optimum."""
    model = _Model(evaluate, step)
    start = np.array(START_HEIGHTS + START_WIDTHS)
    volume = model.at(start)[0][0]
    g = CONSTRAINT_SCALE

    def fun(u: Array) -> float:
        return float(model.at(u * start)[0][0] / volume)

    def fun_jac(u: Array) -> Array:
        return np.asarray(model.at(u * start)[1][0] * start / volume)

    def cons(u: Array) -> Array:
        return np.asarray(-model.at(u * start)[0][1:] * g)

    def cons_jac(u: Array) -> Array:
        return np.asarray(-model.at(u * start)[1][1:] * start * g[:, None])

    began = time.perf_counter()
    found = minimize(fun, np.ones(10), jac=fun_jac, method="SLSQP",
                     constraints=[{"type": "ineq", "fun": cons, "jac": cons_jac}],
                     bounds=[(1.0 / s, 100.0 / s) for s in start[:5]]
                     + [(0.1 / s, 10.0 / s) for s in start[5:]],
                     options={"maxiter": 100, "ftol": 1e-6})
    seconds = time.perf_counter() - began
    x = found.x * start
    value, _ = model.at(x)
    return {"x": x.astype(np.float32), "volume": value[0], "constraints": value[1:],
            "success": found.success, "message": found.message, "iterations": found.nit,
            "designs": model.designs, "batches": model.batches, "seconds": seconds}


def report(title: str, optimum: dict[str, Any]) -> None:
    x = optimum["x"]
    print(f"{title}: volume {optimum['volume']:.6f} after {optimum['iterations']} iterations, "
          f"{optimum['batches']} model calls, {optimum['designs']} designs, "
          f"{optimum['seconds']:.3f} s ({optimum['message']})")
    print("  heights " + " ".join(f"{v:.6g}" for v in x[:5]))
    print("  widths  " + " ".join(f"{v:.6g}" for v in x[5:]))
    active = [f"{name} ({g:+.1e})" for name, g in zip(beam.CONSTRAINT_NAMES, optimum["constraints"])
              if g > -ACTIVE]
    print("  active: " + ", ".join(active))


def main(argv: Optional[Sequence[str]] = None) -> dict[str, Any]:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--picture", default="beam_volume.png",
                        help="where to save the picture of the optimum (default %(default)s)")
    parser.add_argument("--no-files", action="store_true",
                        help="skip the optimisation through stepspan and its files")
    parser.add_argument("--program", help="the stepspan to run (default: structural.files.find_program)")
    args = parser.parse_args(argv)

    optima = {"in-process": optimise(in_process)}
    report("in-process", optima["in-process"])
    if not args.no_files:
        with tempfile.TemporaryDirectory(prefix="beam_volume.") as folder:
            optima["files"] = optimise(through_files(pathlib.Path(folder), args.program))
        report("through stepspan's files", optima["files"])
        a, b = optima["in-process"], optima["files"]
        print(f"the two optima differ by {abs(a['volume'] - b['volume']) / a['volume']:.1e} "
              f"of the volume and at most {np.max(np.abs(a['x'] - b['x'])):.1e} in a size")

    x = optima["in-process"]["x"]
    design = beam.Design(x[:5], x[5:])
    picture = structural.plot.beam(design, design.evaluate())
    picture.figure.savefig(args.picture, dpi=120)
    print(f"picture of the optimum: {args.picture}")
    return optima


if __name__ == "__main__":
    main()
    sys.exit(0)
