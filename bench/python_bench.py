#!/usr/bin/python3
"""The cost of the models from Python, beside the C++ library's batch form.

    bench/python_bench.py [--designs 100000] [--rounds 5] [--runs 300]

For each model, on one batch of random designs (well-shaped, near the
examples): the cost per design of structural.beam.evaluate and
structural.truss.evaluate at one thread and at one per core, and of the
library's batch form on the same designs (the helper library_reference, C++,
same build); the same for the derivatives at one thread; the cost of one call for a single design from Python and the
interpreter's part of it; and the cost of one program run from Python through
structural.files, with the ratio to the single call. Then the problem
objects (structural.beam.Problem, structural.truss.Problem): evaluate of one
vector from Python beside the C++ single form of the same problem, and of a
batch beside its C++ batch form, per vector, and the same for jacobian,
with one vector's jacobian over its evaluate. Best of --rounds for the
batches, medians for the single calls and runs.

Uses the release build (build/release, made by `cmake --workflow --preset
test` or bench/run); STRUCTURAL_BUILD names another build folder.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("STRUCTURAL_BUILD", ROOT / "build" / "release"))
sys.path.insert(0, str(BUILD / "python"))

import numpy as np  # noqa: E402

from structural import beam, files, truss  # noqa: E402
from structural._batch import cores  # noqa: E402


def best_time(call, rounds):
    times = []
    for _ in range(rounds):
        began = time.perf_counter()
        call()
        times.append(time.perf_counter() - began)
    return min(times)


def median_time(call, count, repeat=7):
    """Median over `repeat` groups of the time of one call, each group
    timing `count` calls."""
    groups = []
    for _ in range(repeat):
        began = time.perf_counter()
        for _ in range(count):
            call()
        groups.append((time.perf_counter() - began) / count)
    return statistics.median(groups)


def library_batch(model, designs, threads, rounds, folder, mode="time", dtype=np.float32):
    """The library's batch form on `designs`, rows laid out as Design structs
    (DesignD structs for derivatives: mode "time-derivatives", float64)."""
    path = folder / f"{model}.{mode}"
    np.ascontiguousarray(designs, dtype=dtype).tofile(path)
    out = subprocess.run([BUILD / "python" / "library_reference", model, mode, path,
                          str(threads), str(rounds)], capture_output=True, text=True, check=True)
    return float(out.stdout) * 1e-9


def measure(name, module, args, laid_out, single_args, run, rounds, runs, folder):
    n = len(args[0])
    figures = {"model": name, "designs": n}
    for threads, label in ((1, "1"), (0, "cores")):
        figures[f"library_{label}"] = library_batch(name, laid_out, threads, rounds, folder)
        figures[f"python_{label}"] = best_time(
            lambda: module.evaluate(*args, threads=threads), rounds) / n
    # The derivatives at one thread, on a tenth of the batch.
    m = max(1, n // 10)
    figures["library_derivatives"] = library_batch(name, laid_out[:m], 1, rounds, folder,
                                                   "time-derivatives", np.float64)
    figures["python_derivatives"] = best_time(
        lambda: module.derivatives(*[a[:m] for a in args], threads=1), rounds) / m
    figures["single"] = median_time(lambda: module.evaluate(*single_args), 2000)
    figures["run"] = median_time(run, max(1, runs // 7))
    return figures


def library_problem(model, vectors, threads, rounds, folder, mode="problem"):
    """The C++ problem's evaluate on `vectors` (float64 rows): the batch form
    on `threads` threads, or the single form once per vector ("single");
    mode "problem-derivatives" its values and Jacobian."""
    path = folder / f"{model}.vectors"
    np.ascontiguousarray(vectors, dtype=np.float64).tofile(path)
    out = subprocess.run([BUILD / "python" / "library_reference", model, mode, path,
                          str(threads), str(rounds)], capture_output=True, text=True, check=True)
    return float(out.stdout) * 1e-9


def measure_problem(name, problem, n, rounds, folder):
    rng = np.random.default_rng(1)
    vectors = problem.lower + rng.random((n, problem.n_var)) * (problem.upper - problem.lower)
    one = vectors[0].copy()
    m = max(1, n // 10)
    figures = {"model": name,
               "cpp_single": library_problem(name, vectors[:20000], "single", rounds, folder),
               "cpp_batch": library_problem(name, vectors, 1, rounds, folder),
               "python_batch": best_time(lambda: problem.evaluate(vectors, threads=1), rounds) / n,
               "cpp_jacobian_single": library_problem(name, vectors[:m], "single", rounds, folder,
                                                      "problem-derivatives"),
               "cpp_jacobian_batch": library_problem(name, vectors[:m], 1, rounds, folder,
                                                     "problem-derivatives"),
               "python_jacobian_batch": best_time(
                   lambda: problem.jacobian(vectors[:m], threads=1), rounds) / m}
    # One vector from Python: evaluate and jacobian interleaved, so that the
    # machine's load falls on both alike.
    evaluate, jacobian = [], []
    for _ in range(20):
        evaluate.append(median_time(lambda: problem.evaluate(one), 1000))
        jacobian.append(median_time(lambda: problem.jacobian(one), 1000))
    figures["python_single"] = float(np.median(evaluate))
    figures["python_jacobian_single"] = float(np.median(jacobian))
    return figures


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--designs", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--runs", type=int, default=300, help="program runs timed per program")
    args = parser.parse_args(argv)

    rng = np.random.default_rng(0)
    n = args.designs
    heights = np.float32(rng.uniform(30, 60, (n, 5)))
    widths = np.float32(rng.uniform(2, 4, (n, 5)))
    k = np.arange(6)
    nodes = np.float32(np.stack([rng.uniform(6.2 - k, 6.8 - k, (n, 6)),
                                 rng.uniform(0.2, 1.0, (n, 6))], axis=-1))
    beam_design = beam.Design(heights[0], widths[0])
    truss_design = truss.Design(nodes[0])
    with tempfile.TemporaryDirectory(prefix="python_bench.") as scratch:
        folder = pathlib.Path(scratch)
        stepspan, latticemass = BUILD / "beam" / "stepspan", BUILD / "truss" / "latticemass"
        problems = [measure_problem("beam", beam.Problem(), n, args.rounds, folder),
                    measure_problem("truss", truss.Problem(), n, args.rounds, folder)]
        rows = [
            measure("beam", beam, (heights, widths), np.hstack([heights, widths]),
                    (heights[0], widths[0]),
                    lambda: files.run_stepspan(beam_design, folder / "run", program=stepspan),
                    args.rounds, args.runs, folder),
            measure("truss", truss, (nodes,),
                    np.hstack([nodes.reshape(n, 12), np.ones((n, 2)), np.tile(truss.EXAMPLE_LOADS, (n, 1))]),
                    (nodes[0],),
                    lambda: files.run_latticemass(truss_design, folder / "run",
                                                  program=latticemass),
                    args.rounds, args.runs, folder),
        ]

    print(f"Python package, {n} designs per batch, {cores()} cores "
          f"(one per core: {cores()} threads); ns per design, best of {args.rounds}")
    print(f"{'model':6} {'':>14} {'1 thread':>10} {'per core':>10}")
    for r in rows:
        print(f"{r['model']:6} {'C++ batch':>14} {r['library_1'] * 1e9:10.1f} {r['library_cores'] * 1e9:10.1f}")
        ratio = r["python_1"] / r["library_1"]
        met = "met" if ratio <= 1.5 else "MISSED"
        print(f"{'':6} {'Python':>14} {r['python_1'] * 1e9:10.1f} {r['python_cores'] * 1e9:10.1f}"
              f"   1 thread {ratio:.2f}x the C++ batch (<= 1.5x {met})")
        ratio = r["python_derivatives"] / r["library_derivatives"]
        met = "met" if ratio <= 1.5 else "MISSED"
        print(f"{'':6} {'C++ derivatives':>14} {r['library_derivatives'] * 1e9:10.1f}")
        print(f"{'':6} {'Python':>14} {r['python_derivatives'] * 1e9:10.1f} {'':10}"
              f"   1 thread {ratio:.2f}x the C++ batch (<= 1.5x {met})")
    print()
    print(f"{'model':6} {'one design from Python':>24} {'of it the interpreter':>22} "
          f"{'one program run':>16} {'ratio':>8}")
    for r in rows:
        ratio = r["run"] / r["single"]
        met = "met" if ratio >= 100 else "MISSED"
        print(f"{r['model']:6} {r['single'] * 1e6:21.2f} us {(r['single'] - r['library_1']) * 1e6:19.2f} us"
              f" {r['run'] * 1e6:13.0f} us {ratio:7.0f}x  (>= 100x {met})")
    print()
    print(f"{'problem':8} {'C++ single':>11} {'Python one':>11} {'over C++':>9}   "
          f"{'C++ batch':>10} {'Python':>8} {'ratio':>6}  (ns per vector, 1 thread)")
    for r in problems:
        over = r["python_single"] - r["cpp_single"]
        ratio = r["python_batch"] / r["cpp_batch"]
        print(f"{r['model']:8} {r['cpp_single'] * 1e9:11.1f} {r['python_single'] * 1e9:11.1f} "
              f"{over * 1e9:9.1f}   {r['cpp_batch'] * 1e9:10.1f} {r['python_batch'] * 1e9:8.1f} "
              f"{ratio:6.2f}  (one within 1 us {'met' if over <= 1e-6 else 'MISSED'}, "
              f"batch <= 1.1x {'met' if ratio <= 1.1 else 'MISSED'})")
    print()
    print(f"{'jacobian':8} {'C++ single':>11} {'Python one':>11} {'/ evaluate':>10}   "
          f"{'C++ batch':>10} {'Python':>8} {'ratio':>6}  (ns per vector, 1 thread)")
    for r, most in zip(problems, (2.5, 4.5)):
        one = r["python_jacobian_single"] / r["python_single"]
        ratio = r["python_jacobian_batch"] / r["cpp_jacobian_batch"]
        print(f"{r['model']:8} {r['cpp_jacobian_single'] * 1e9:11.1f} "
              f"{r['python_jacobian_single'] * 1e9:11.1f} {one:10.2f}   "
              f"{r['cpp_jacobian_batch'] * 1e9:10.1f} {r['python_jacobian_batch'] * 1e9:8.1f} "
              f"{ratio:6.2f}  (one <= {most}x evaluate {'met' if one <= most else 'MISSED'}, "
              f"batch <= 1.1x {'met' if ratio <= 1.1 else 'MISSED'})")
    return rows, problems


if __name__ == "__main__":
    main()
