#!/usr/bin/python3
"""Least weight of the cantilever truss, with SciPy's SLSQP from several starts.

Minimises the weight of latticemass's truss over the x and y factors of its
six design nodes as structural.truss.Problem states it: the box of the
example study (each design node within its own panel, x factor of design node
i between 7 - i and 8 - i, y factor between 0.05 and 2), the panel length,
height and loads of examples/truss/weight.inp (1 m, 1 m, seven loads of
-5000 N), a shortest bar of at least 0.3 m and the smooth soundness
constraints. The weight is only piecewise smooth (a bar changes from rod to
tube, the reference radius moves from bar to bar), so the optimiser finds a
different local optimum from each start: this script runs it from the
example design and from random starts, prints each, and draws the best
design beside the example.

Exact derivatives. Problem.minimize_arguments hands SLSQP the weight and the
constraints of the model in double precision with their exact Jacobian
(structural.truss.derivatives), one model call per point.

Finite differences (--jacobian differences). The model works in single precision: a
design value is rounded to a float32 (about 7 significant digits), so SciPy's
default steps (1.5e-8 absolute) change nothing and give zero derivatives, and
steps below about 1e-6 of a value change nothing. This option takes central
differences of Problem.evaluate with a step of 1e-3 of each value (at least
1e-5), divided by the step as rounded to single precision; the design and its
24 perturbed designs go to the model in one batch of 25.

    python3 examples/optimise/truss_weight.py [--starts N] [--min-length M] [--picture FILE]
                                              [--jacobian exact|differences]
"""
from __future__ import annotations

import argparse
import sys
import time
import warnings
from typing import Any, Callable, Optional, Sequence

import numpy as np
import numpy.typing as npt
from scipy.optimize import minimize

import structural
from structural import truss

STEP = 1e-3  # relative central-difference step; see the module's text
MIN_LENGTH = 0.3  # m, the shortest bar allowed

Array = npt.NDArray[Any]


class _Differences:
    """The problem's values and central-difference Jacobian at one design,
    from one batch; SLSQP asks for each at the same point."""

    def __init__(self, problem: truss.Problem, step: float) -> None:
        self.problem, self.step = problem, step
        self.key: Optional[bytes] = None
        self.value = np.zeros(1 + problem.n_con)
        self.jacobian = np.zeros((1 + problem.n_con, problem.n_var))
        self.designs = 0
        self.batches = 0

    def at(self, x: Array) -> tuple[Array, Array]:
        x32 = np.asarray(x, np.float32)
        if self.key != x32.tobytes():
            h = np.float32(self.step) * np.maximum(np.abs(x32), np.float32(1e-2))
            plus, minus = x32 + np.diag(h), x32 - np.diag(h)
            batch = np.vstack([x32[None, :], plus, minus]).astype(np.float64)
            v = self.problem.evaluate(batch)
            self.designs += len(batch)
            self.batches += 1
            values = np.column_stack([v.objective, v.constraints])
            width = (plus.diagonal() - minus.diagonal()).astype(np.float64)
            self.value = values[0]
            self.jacobian = ((values[1:13] - values[13:25]) / width[:, None]).T
            self.key = x32.tobytes()
        return self.value, self.jacobian

    def arguments(self, start: Array) -> dict[str, Any]:
        """minimize's arguments as Problem.minimize_arguments lays them out."""
        scale = abs(self.at(start)[0][0])
        return {"fun": lambda x: self.at(x)[0][0] / scale, "x0": start,
                "jac": lambda x: self.at(x)[1][0] / scale,
                "bounds": list(zip(self.problem.lower, self.problem.upper)),
                "constraints": [{"type": "ineq", "fun": lambda x: -self.at(x)[0][1:],
                                 "jac": lambda x: -self.at(x)[1][1:]}]}


def optimise(start: Array, min_length: float = MIN_LENGTH, differences: bool = False,
             step: float = STEP) -> dict[str, Any]:
    """SLSQP from `start` (12 factors: x, y of design nodes 1 to 6) with the
    problem's exact Jacobian, or central differences."""
    problem = truss.Problem(min_length=min_length)
    points: set[bytes] = set()  # one model call per point gives values and Jacobian
    model = _Differences(problem, step)
    if differences:
        arguments = model.arguments(np.asarray(start, np.float64))
    else:
        arguments = problem.minimize_arguments(start)
        def counted(f: Callable[[Array], Any]) -> Callable[[Array], Any]:
            def call(x: Array) -> Any:
                points.add(x.tobytes())
                return f(x)
            return call
        for key in ("fun", "jac"):
            arguments[key] = counted(arguments[key])
    began = time.perf_counter()
    with warnings.catch_warnings():
        # SLSQP may step a hair outside the bounds and clips back to them.
        warnings.filterwarnings("ignore", "Values in x were outside bounds", RuntimeWarning)
        # Differences carry errors of about 1e-4: a tighter tolerance only
        # adds iterations.
        found = minimize(**arguments, method="SLSQP",
                         options={"maxiter": 200, "ftol": 1e-6 if differences else 1e-9})
    seconds = time.perf_counter() - began
    x = np.clip(found.x, problem.lower, problem.upper)
    design = problem.design(x)
    result = design.evaluate()
    values = problem.evaluate(design.nodes.ravel().astype(np.float64))
    return {"nodes": design.nodes, "result": result, "weight": float(result.weight),
            "min_length": float(result.min_length),
            # Met within the single-precision rounding of the shortest bar.
            "feasible": bool(problem.feasible(values, tolerance=1e-6)),
            "message": found.message, "iterations": found.nit,
            "designs": model.designs if differences else len(points),
            "calls": model.batches if differences else len(points), "seconds": seconds}


def main(argv: Optional[Sequence[str]] = None) -> tuple[dict[str, Any], list[dict[str, Any]]]:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--starts", type=int, default=8,
                        help="starts: the example design and N - 1 random ones (default %(default)s)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random starts")
    parser.add_argument("--min-length", type=float, default=MIN_LENGTH,
                        help="shortest bar allowed, m (default %(default)s)")
    parser.add_argument("--jacobian", choices=("exact", "differences"), default="exact",
                        help="the problem's exact Jacobian, or central differences "
                             "(default %(default)s)")
    parser.add_argument("--picture", default="truss_weight.png",
                        help="where to save the picture (default %(default)s)")
    args = parser.parse_args(argv)

    rng = np.random.default_rng(args.seed)
    starts = [truss.EXAMPLE_NODES.astype(np.float64).ravel()]
    box = truss.Problem()
    starts += [box.lower + rng.random(12) * (box.upper - box.lower) for _ in range(args.starts - 1)]
    example = truss.evaluate(truss.EXAMPLE_NODES)
    print(f"example design: weight {float(example.weight):.5f} kg, "
          f"shortest bar {float(example.min_length):.4f} m")
    optima = []
    for number, start in enumerate(starts, 1):
        optimum = optimise(start, args.min_length, args.jacobian == "differences")
        optima.append(optimum)
        print(f"start {number}: weight {optimum['weight']:.5f} kg, shortest bar "
              f"{optimum['min_length']:.4f} m, {optimum['iterations']} iterations, "
              f"{optimum['designs']} designs, {optimum['seconds']:.3f} s"
              + ("" if optimum["feasible"] else " (infeasible)") + f" ({optimum['message']})")
    feasible = [o for o in optima if o["feasible"]]
    best = min(feasible, key=lambda o: float(o["weight"]))
    print(f"best: weight {best['weight']:.5f} kg ({best['weight'] / float(example.weight) - 1:+.1%} "
          f"on the example), shortest bar {best['min_length']:.4f} m")
    print("  design nodes (x, y factors): "
          + "  ".join(f"({x:.4f}, {y:.4f})" for x, y in best["nodes"]))

    import matplotlib.pyplot as plt
    figure, (top, bottom) = plt.subplots(2, 1, figsize=(10, 8), layout="constrained")
    # Each title keeps the picture's verdict on soundness (its reasons when
    # the design is not sound).
    def state(picture: structural.plot.TrussPicture) -> str:
        return "sound" if not picture.reasons else "NOT SOUND: " + "; ".join(picture.reasons)
    shown = structural.plot.truss(truss.EXAMPLE_NODES, example, ax=top)
    top.set_title(f"example design: {float(example.weight):.3f} kg, {state(shown)}")
    shown = structural.plot.truss(best["nodes"], best["result"], ax=bottom, forces=True)
    bottom.set_title(f"best of {len(starts)} starts: {best['weight']:.3f} kg, "
                     f"shortest bar at least {args.min_length} m, {state(shown)}")
    figure.savefig(args.picture, dpi=120)
    plt.close(figure)
    print(f"picture of the example and the best design: {args.picture}")
    return best, optima


if __name__ == "__main__":
    main()
    sys.exit(0)
