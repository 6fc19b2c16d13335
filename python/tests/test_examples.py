"""The worked examples run to their optima, and the sweep completes a small
study on a local cluster, each in a few seconds."""
import sys

import numpy as np
import pytest

from structural import truss

pytest.importorskip("scipy")
pytest.importorskip("matplotlib")


@pytest.fixture
def example(examples_dir, monkeypatch):
    """Imports an example script from examples/<folder>/<name>.py."""
    def load(folder, name):
        monkeypatch.syspath_prepend(str(examples_dir / folder))
        __import__(name)
        return sys.modules[name]
    return load


def test_beam_volume_reaches_the_same_optimum_in_process_and_through_files(
        example, programs, tmp_path, capsys):
    beam_volume = example("optimise", "beam_volume")
    picture = tmp_path / "beam.png"
    optima = beam_volume.main(["--picture", str(picture), "--program", str(programs["stepspan"])])
    inside, files = optima["in-process"], optima["files"]
    assert inside["success"] and files["success"]
    assert inside["volume"] == pytest.approx(61914.79, rel=1e-6)
    assert files["volume"] == pytest.approx(inside["volume"], rel=1e-6)
    assert np.abs(files["x"] - inside["x"]).max() < 1e-4
    # Feasible, with the stress and the height-to-width ratio of every
    # segment active, and far below the start's volume of 75000.
    assert inside["constraints"].max() < 1e-5
    assert (inside["constraints"][[0, 1, 2, 3, 4, 6, 7, 8, 9, 10]] > -1e-4).all()
    out = capsys.readouterr().out
    assert "active: stress 1" in out and "differ by" in out
    assert picture.stat().st_size > 0


def test_every_gradient_optimiser_reaches_the_beam_optimum(example, capsys):
    found = example("optimise", "beam_solvers").main([])
    names = {"SciPy SLSQP", "SciPy trust-constr"}
    try:
        import nlopt  # noqa: F401
        names |= {"NLopt SLSQP", "NLopt MMA"}
    except ImportError:
        pass
    assert set(found) == names
    for name, run in found.items():
        assert run["volume"] == pytest.approx(61914.789, rel=1e-6), name
        assert run["constraints"].max() < 1e-6, name
    # One model call per point: NLopt's SLSQP asks for 8 points and the
    # objective's scale for one more.
    assert found.get("NLopt SLSQP", {"calls": 9})["calls"] <= 10
    assert "trust-constr" in capsys.readouterr().out


def test_truss_weight_finds_a_lighter_sound_design(example, tmp_path, capsys):
    truss_weight = example("optimise", "truss_weight")
    picture = tmp_path / "truss.png"
    best, optima = truss_weight.main(["--starts", "8", "--picture", str(picture)])
    assert len(optima) == 8 and all(o["calls"] == o["designs"] for o in optima)
    # SLSQP with the exact Jacobian: the example start's local optimum, and
    # from random starts the least weight differential evolution finds.
    assert optima[0]["weight"] == pytest.approx(56.500, abs=1e-3)
    assert best["weight"] == pytest.approx(55.128, abs=1e-3)
    assert best["min_length"] >= 0.3 * (1 - 1e-5) and best["feasible"]
    again = truss.evaluate(best["nodes"])
    assert float(again.weight) == best["weight"] and again.sound
    box = truss.Problem()
    assert ((box.lower <= best["nodes"].ravel()) & (best["nodes"].ravel() <= box.upper)).all()
    assert "best: weight 55.12" in capsys.readouterr().out
    assert picture.stat().st_size > 0


def test_truss_weight_with_central_differences(example, tmp_path):
    truss_weight = example("optimise", "truss_weight")
    best, optima = truss_weight.main(["--starts", "3", "--picture", str(tmp_path / "truss.png"),
                                      "--jacobian", "differences"])
    assert len(optima) == 3 and all(o["designs"] == 25 * o["calls"] for o in optima)
    assert best["feasible"] and best["weight"] < 56.6  # the example 62.02


def test_truss_population_reaches_a_sound_design_below_the_gradient_runs(example, tmp_path,
                                                                         capsys):
    truss_population = example("optimise", "truss_population")
    picture = tmp_path / "population.png"
    # A short budget: the full run is the default of the script.
    best = truss_population.main(["--generations", "300", "--popsize", "10", "--picture",
                                  str(picture)])
    assert best["weight"] <= 55.14 and best["sound"] and best["feasible"]
    again = truss.evaluate(best["nodes"])
    assert float(again.weight) == best["weight"] and again.sound
    assert again.min_length >= np.float32(0.3) * np.float32(1 - 1e-5)
    problem = best["problem"]
    assert ((problem.lower <= best["x"]) & (best["x"] <= problem.upper)).all()
    assert "sound" in capsys.readouterr().out
    assert picture.stat().st_size > 0


# distributed's own use of tornado, not this project's
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_the_sweep_completes_on_a_local_cluster_and_leaves_no_process(
        example, programs, tmp_path):
    pytest.importorskip("distributed")
    psutil = pytest.importorskip("psutil")
    truss_sweep = example("sweep", "truss_sweep")
    summary = truss_sweep.main(["--designs", "20000", "--batch", "5000", "--files-designs", "40",
                                "--files-batch", "20", "--workers", "2", "--folder",
                                str(tmp_path), "--program", str(programs["latticemass"])])
    # Every worker and nanny has ended; multiprocessing's resource tracker
    # stays for the life of this process, as it does for any spawn.
    left = [p for p in psutil.Process().children(recursive=True)
            if "resource_tracker" not in " ".join(p.cmdline())]
    assert left == []
    assert summary["designs"] == 20000 and summary["files"]["designs"] == 40
    assert summary["rate"] > 0 and summary["files"]["rate"] > 0
    assert summary["files"]["largest_difference"] < 1e-6
    # The best is the lightest feasible design of the whole sample.
    nodes = np.concatenate([truss_sweep.sample((0, 0, task), 5000) for task in range(4)])
    result = truss.evaluate(nodes)
    feasible = (result.min_length >= np.float32(0.3)) & result.sound
    best = np.argmin(np.where(feasible, result.weight, np.inf))
    assert summary["weight"] == float(result.weight[best])
    assert np.array_equal(summary["nodes"], nodes[best])
    assert sorted(p.name for p in tmp_path.iterdir()) == ["task0", "task1"]
    assert (tmp_path / "task1" / "weight.out").is_file()
