#!/usr/bin/python3
"""A parameter study of the cantilever truss that outgrows one machine.

Samples designs of latticemass's truss at random (each design node inside its
own panel, above the straight chord; the example's panel length, height and
loads), cuts the sample into batches and maps them over a dask.distributed
cluster: a LocalCluster of this machine's cores by default, or the cluster
whose scheduler --scheduler names. Each task evaluates its batch in-process
with structural.truss.evaluate and returns arrays. The same study runs
through the program and its files, one folder per task, for drivers that must
keep the process interface. It prints designs per second for each and the
lightest feasible design found: sound (the forces are the truss's statics)
and no bar shorter than --min-length.

A task draws its own designs from its seed, so only seeds travel to the
workers and only result arrays come back. The task functions (sample,
evaluate_batch, evaluate_batch_files) are plain importable functions: any
executor runs them, concurrent.futures or a batch scheduler's array jobs as
well as dask.

    python3 examples/sweep/truss_sweep.py [--designs 1000000] [--batch 50000]
        [--scheduler ADDRESS] [--workers N] [--files-designs 2000]
"""
from __future__ import annotations

import argparse
import os
import pathlib
import sys
import tempfile
import time
from typing import Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from structural import files, truss

MIN_LENGTH = 0.3  # m
PANEL = np.arange(1, 7)
LOWER = np.column_stack([7.0 - PANEL, np.full(6, 0.05)])  # x, y factors of design nodes 1-6
UPPER = np.column_stack([8.0 - PANEL, np.full(6, 2.0)])

# A task's seed: an integer or a sequence of them.
Seed = Union[int, Sequence[int]]
# What a task returns: weight, min_length and sound, arrays of the batch.
TaskResult = dict[str, npt.NDArray[Any]]


def sample(seed: Seed, count: int) -> npt.NDArray[np.float32]:
    """`count` designs (nodes, shape (count, 6, 2)) drawn from `seed` (an
    integer or a sequence of them)."""
    rng = np.random.default_rng(seed)
    return np.asarray(LOWER + rng.random((count, 6, 2)) * (UPPER - LOWER), dtype=np.float32)


def evaluate_batch(seed: Seed, count: int, threads: int = 1) -> TaskResult:
    """The task of the in-process study: weight, shortest bar and soundness
    of the designs sample(seed, count)."""
    result = truss.evaluate(sample(seed, count), threads=threads)
    return {"weight": result.weight, "min_length": result.min_length, "sound": result.sound}


def evaluate_batch_files(seed: Seed, count: int, folder: str,
                         program: Optional[str] = None) -> TaskResult:
    """The task of the study through the program: as evaluate_batch, one
    latticemass run per design in `folder`."""
    weight, min_length = np.empty(count, np.float32), np.empty(count, np.float32)
    sound = np.empty(count, bool)
    for i, nodes in enumerate(sample(seed, count)):
        # The files do not hold soundness: run_latticemass's result has it
        # from the library, for the design the program ran.
        result = files.run_latticemass(truss.Design(nodes), pathlib.Path(folder), program=program)
        weight[i], min_length[i], sound[i] = result.weight, result.min_length, result.sound
    return {"weight": weight, "min_length": min_length, "sound": sound}


def best_feasible(seeds: Sequence[Seed], count: int, results: Sequence[TaskResult],
                  min_length: float) -> tuple[Optional[float], Optional[npt.NDArray[np.float32]]]:
    """(weight, nodes) of the lightest feasible design of the tasks' results."""
    weight = np.concatenate([r["weight"] for r in results])
    feasible = np.concatenate([r["min_length"] for r in results]) >= np.float32(min_length)
    feasible &= np.concatenate([r["sound"] for r in results])
    if not feasible.any():
        return None, None
    best = int(np.argmin(np.where(feasible, weight, np.inf)))
    return float(weight[best]), sample(seeds[best // count], count)[best % count]


def study(client: Any, designs: int, batch: int, files_designs: int, files_batch: int,
          folder: str, seed: int = 0, min_length: float = MIN_LENGTH,
          program: Optional[str] = None) -> dict[str, Any]:
    """Both studies on `client` (a dask.distributed Client, or anything with
    its map and gather). Returns a dict of designs per second and the best
    feasible design of each."""
    tasks = max(1, designs // batch)
    seeds = [(seed, 0, task) for task in range(tasks)]
    began = time.perf_counter()
    results = client.gather(client.map(evaluate_batch, seeds, [batch] * tasks, pure=False))
    seconds = time.perf_counter() - began
    weight, nodes = best_feasible(seeds, batch, results, min_length)
    summary: dict[str, Any] = {"designs": tasks * batch, "tasks": tasks, "seconds": seconds,
               "rate": tasks * batch / seconds, "weight": weight, "nodes": nodes}

    file_tasks = max(1, files_designs // files_batch)
    file_seeds = [(seed, 1, task) for task in range(file_tasks)]
    folders = [str(pathlib.Path(folder) / f"task{task}") for task in range(file_tasks)]
    began = time.perf_counter()
    file_results = client.gather(client.map(evaluate_batch_files, file_seeds,
                                            [files_batch] * file_tasks, folders,
                                            [program] * file_tasks, pure=False))
    seconds = time.perf_counter() - began
    weight, nodes = best_feasible(file_seeds, files_batch, file_results, min_length)
    summary["files"] = {"designs": file_tasks * files_batch, "tasks": file_tasks,
                        "seconds": seconds, "rate": file_tasks * files_batch / seconds,
                        "weight": weight, "nodes": nodes}
    # The same designs in-process: the programs' values within their printed
    # precision of seven significant digits.
    again = [evaluate_batch(s, files_batch) for s in file_seeds]
    read = np.concatenate([r["weight"] for r in file_results])
    library = np.concatenate([r["weight"] for r in again])
    summary["files"]["largest_difference"] = float(np.max(np.abs(read / library - 1)))
    return summary


def report(summary: dict[str, Any], min_length: float) -> None:
    print(f"in-process: {summary['designs']} designs in {summary['tasks']} tasks, "
          f"{summary['seconds']:.2f} s, {summary['rate']:,.0f} designs per second")
    f = summary["files"]
    print(f"through latticemass's files: {f['designs']} designs in {f['tasks']} tasks, "
          f"{f['seconds']:.2f} s, {f['rate']:,.0f} designs per second "
          f"(weights within {f['largest_difference']:.1e} of the library's)")
    for title, s in (("in-process", summary), ("through the files", f)):
        if s["weight"] is None:
            print(f"best feasible design {title}: none with every bar at least {min_length} m")
        else:
            print(f"best feasible design {title}: {s['weight']:.5f} kg, design nodes "
                  + "  ".join(f"({x:.4f}, {y:.4f})" for x, y in s["nodes"]))


def main(argv: Optional[Sequence[str]] = None) -> dict[str, Any]:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--designs", type=int, default=1_000_000, help="designs in-process")
    parser.add_argument("--batch", type=int, default=50_000, help="designs per in-process task")
    parser.add_argument("--files-designs", type=int, default=2000,
                        help="designs through latticemass's files")
    parser.add_argument("--files-batch", type=int, default=100,
                        help="designs per task through the files")
    parser.add_argument("--min-length", type=float, default=MIN_LENGTH,
                        help="shortest bar of a feasible design, m (default %(default)s)")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--scheduler", help="address of a dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=None,
                        help="worker processes of the LocalCluster (default: one per core)")
    parser.add_argument("--folder", help="where the files' tasks make their folders "
                        "(default: a temporary folder; on a real cluster one every worker sees)")
    parser.add_argument("--program", help="the latticemass the workers run "
                        "(default: structural.files.find_program on each worker)")
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster
    with tempfile.TemporaryDirectory(prefix="truss_sweep.") as scratch:
        folder = args.folder or scratch
        if args.scheduler:
            cluster, client = None, Client(args.scheduler)
        else:
            workers = args.workers or len(os.sched_getaffinity(0))
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None, local_directory=scratch)
            client = Client(cluster)
        try:
            summary = study(client, args.designs, args.batch, args.files_designs,
                            args.files_batch, folder, args.seed, args.min_length, args.program)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    report(summary, args.min_length)
    return summary


if __name__ == "__main__":
    main()
    sys.exit(0)
