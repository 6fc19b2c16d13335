#!/usr/bin/python3
"""Least weight of the cantilever truss with SciPy's differential evolution,
a whole population per model call.

Minimises the weight of latticemass's truss over the x and y factors of its
six design nodes as structural.truss.Problem states it: the box of the
example study (each design node within its own panel, y factors from 0.05 to
2), the example's panel length, height and loads, a shortest bar of at least
0.3 m and the smooth soundness constraints with their default margins. Each
generation's members go to the library in one batch
(Problem.differential_evolution_arguments: vectorized=True, the constraints
and the objective of a generation from the same batch), and a design counts
only when it is sound. No gradient is used: the weight is only piecewise
smooth (bars change from rod to tube, the reference radius moves from bar to
bar), which a population search does not mind.

    python3 examples/optimise/truss_population.py [--generations N] [--popsize P]
        [--seed S] [--picture FILE]
"""
from __future__ import annotations

import argparse
import sys
import time
from typing import Any, Optional, Sequence

from scipy.optimize import differential_evolution

import structural
from structural import truss


def optimise(generations: int = 1500, popsize: int = 20, seed: int = 1,
             min_length: float = 0.3) -> dict[str, Any]:
    """Differential evolution over the truss problem; a dict of the best
    design and what it took."""
    problem = truss.Problem(min_length=min_length)
    arguments = problem.differential_evolution_arguments()
    began = time.perf_counter()
    found = differential_evolution(**arguments, popsize=popsize, maxiter=generations, tol=0,
                                   mutation=(0.5, 1.0), recombination=0.9, seed=seed,
                                   polish=False)
    seconds = time.perf_counter() - began
    values = problem.evaluate(found.x)
    design = problem.design(found.x)
    return {"x": found.x, "nodes": design.nodes, "weight": float(values.objective),
            "sound": bool(values.sound), "feasible": bool(problem.feasible(values)),
            "constraints": values.constraints, "result": design.evaluate(),
            "generations": found.nit, "designs": problem.evaluations, "seconds": seconds,
            "problem": problem}


def main(argv: Optional[Sequence[str]] = None) -> dict[str, Any]:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--generations", type=int, default=1500,
                        help="generations of the search (default %(default)s)")
    parser.add_argument("--popsize", type=int, default=20,
                        help="members per variable, as SciPy counts them (default %(default)s)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the search")
    parser.add_argument("--min-length", type=float, default=0.3,
                        help="shortest bar allowed, m (default %(default)s)")
    parser.add_argument("--picture", default="truss_population.png",
                        help="where to save the picture (default %(default)s)")
    args = parser.parse_args(argv)

    example = truss.evaluate(truss.EXAMPLE_NODES)
    best = optimise(args.generations, args.popsize, args.seed, args.min_length)
    print(f"best: weight {best['weight']:.5f} kg "
          f"({best['weight'] / float(example.weight) - 1:+.1%} on the example's "
          f"{float(example.weight):.5f} kg), " + ("sound" if best["sound"] else "NOT SOUND")
          + f", shortest bar {float(best['result'].min_length):.4f} m, "
          f"{best['generations']} generations, {best['designs']} designs, "
          f"{best['seconds']:.2f} s")
    print("  design nodes (x, y factors): "
          + "  ".join(f"({x:.4f}, {y:.4f})" for x, y in best["nodes"]))
    names = best["problem"].constraint_names
    active = [f"{n} ({g:+.1e})" for n, g in zip(names, best["constraints"]) if g > -1e-3]
    print("  active: " + (", ".join(active) if active else "none"))

    import matplotlib.pyplot as plt
    figure, (top, bottom) = plt.subplots(2, 1, figsize=(11, 9), layout="constrained")
    # Each title keeps the picture's verdict on soundness (its reasons when
    # the design is not sound), as truss_weight.py's do.
    def state(picture: structural.plot.TrussPicture) -> str:
        return "sound" if not picture.reasons else "NOT SOUND: " + "; ".join(picture.reasons)
    shown = structural.plot.truss(truss.EXAMPLE_NODES, example, ax=top)
    top.set_title(f"example design: {float(example.weight):.3f} kg, {state(shown)}")
    shown = structural.plot.truss(best["nodes"], best["result"], ax=bottom, forces=True)
    bottom.set_title(f"differential evolution, {best['designs']} designs: "
                     f"{best['weight']:.3f} kg, {state(shown)}, shortest bar at least {args.min_length} m")
    figure.savefig(args.picture, dpi=110)
    plt.close(figure)
    print(f"picture of the example and the best design: {args.picture}")
    return best


if __name__ == "__main__":
    main()
    sys.exit(0)
