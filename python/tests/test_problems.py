"""The problem objects: their vectors, bounds and starts, their values
against the models', their Jacobians against central differences of the
double-precision model, soundness, and the adapters each optimiser takes."""
import math
import pathlib
import warnings

import numpy as np
import pytest

import structural
from structural import beam, truss

BEAM = beam.Problem()
TRUSS = truss.Problem()
# The counterexample: design node 3 at x = 3.4 inboard of node 4 at 3.6.
UNSOUND = np.array(TRUSS.x0)
UNSOUND[[4, 6]] = 3.4, 3.6


def random_vectors(problem, n, seed):
    rng = np.random.default_rng(seed)
    return problem.lower + rng.random((n, problem.n_var)) * (problem.upper - problem.lower)


def test_the_vectors_are_the_input_files_order_with_a_feasible_start():
    assert BEAM.names[:2] == ("height 1", "height 2") and BEAM.names[5] == "width 1"
    assert TRUSS.names[:3] == ("x 1", "y 1", "x 2")
    assert BEAM.constraint_names == beam.CONSTRAINT_NAMES
    assert (BEAM.n_var, BEAM.n_con, TRUSS.n_var, TRUSS.n_con) == (10, 21, 12, 27)
    assert np.array_equal(TRUSS.x0.reshape(6, 2), truss.EXAMPLE_NODES.astype(np.float64)
                          .round(2))
    for p in (BEAM, TRUSS):
        assert (p.lower < p.x0).all() and (p.x0 < p.upper).all()
        v = p.evaluate(p.x0)
        assert p.feasible(v) and (v.constraints <= 0).all()
        for table in (p.lower, p.upper, p.x0):
            with pytest.raises(ValueError):
                table[0] = 0
    assert float(BEAM.evaluate(BEAM.x0).objective) == 75000.0
    assert float(TRUSS.evaluate(TRUSS.x0).objective) == float(truss.evaluate(
        truss.EXAMPLE_NODES).weight)


def test_values_are_the_models_bits_over_their_scales():
    X = random_vectors(BEAM, 500, 1)
    v = BEAM.evaluate(X)
    r = beam.evaluate(X[:, :5], X[:, 5:])
    assert np.array_equal(v.objective, r.volume.astype(np.float64))
    assert np.array_equal(v.constraints * BEAM.constraint_scales, r.constraints.astype(np.float64))
    assert v.constraints.dtype == np.float64 and v.shape == (500,)
    X = random_vectors(TRUSS, 500, 2)
    v = TRUSS.evaluate(X.reshape(5, 100, 12), threads=3)
    r = truss.evaluate(X.reshape(500, 6, 2))
    assert v.shape == (5, 100) and v.constraints.shape == (5, 100, 27)
    assert np.array_equal(v.objective.ravel(), r.weight.astype(np.float64))
    assert np.array_equal(v.sound.ravel(), r.sound) and np.array_equal(v.guards.ravel(), r.guards)
    assert np.array_equal(v.constraints.ravel()[0::27],
                          1 - r.min_length.astype(np.float64) / 0.3)
    # One vector alone: the same bits, whatever its stride or type.
    for p, X in ((BEAM, random_vectors(BEAM, 3, 3)), (TRUSS, random_vectors(TRUSS, 3, 4))):
        batch = p.evaluate(X)
        strided = np.asfortranarray(X)[1]
        assert not strided.flags.c_contiguous
        for one in (X[1], strided, list(X[1]), np.float32(X[1])):
            alone = p.evaluate(one)
            assert alone.shape == ()
            want = p.evaluate(np.float64(np.float32(X[1]))) if np.asarray(one).dtype == np.float32 \
                else batch[1]
            assert np.array_equal(alone.constraints, want.constraints)
            assert alone.objective == want.objective
        with pytest.raises(ValueError, match=f"shape \\({p.n_var},\\)"):
            p.evaluate(X[:, :-1])


def test_soundness_and_the_margins():
    v = TRUSS.evaluate(UNSOUND)
    assert not v.sound and v.guards == 0 and not TRUSS.feasible(v)
    step = TRUSS.constraint_names.index("x step 3")
    assert v.constraints[step] == pytest.approx(0.01 + 0.2, rel=1e-6)
    assert truss.evaluate(UNSOUND.reshape(6, 2)).equilibrium_residual > 0.4
    # Design node 1 near the chord: the shape conditions hold and no guard
    # acts, but the thin tip triangle's forces do not balance.
    n = np.array(truss.EXAMPLE_NODES)
    n[0, 1] = 1e-3
    r = truss.evaluate(n)
    assert not r.sound and r.guards == 0 and r.equilibrium_residual > truss.SOUND_RESIDUAL
    near = TRUSS.evaluate(n.reshape(12))
    assert not near.sound and not TRUSS.feasible(near, tolerance=np.inf)
    # Every vector that meets the constraints is sound, in and beyond the box.
    rng = np.random.default_rng(5)
    X = rng.uniform(TRUSS.lower - 0.6, TRUSS.upper + 0.6, (20000, 12))
    X[:, 1::2] = rng.uniform(-0.1, 1.0, (20000, 6))
    v = TRUSS.evaluate(X)
    met = (v.constraints <= 0).all(axis=-1)
    assert met.sum() > 100 and v.sound[met].all() and not v.sound.all()
    # A margin of its own per condition; the bar bounds.
    strict = truss.Problem(height_margin=0.35, min_length=0.6, max_length=1.5)
    g = strict.evaluate(strict.x0).constraints
    assert g[strict.constraint_names.index("above chord 1")] == pytest.approx(0.05, abs=1e-6)
    assert g[0] > 0 and g[1] > 0 and not strict.feasible(strict.evaluate(strict.x0))
    with pytest.raises(ValueError, match="min_length"):
        truss.Problem(min_length=0)
    with pytest.raises(ValueError, match="panel_length"):
        truss.Problem(panel_length=-1)


def central_differences(problem, x, step):
    """Central differences of the problem's smooth (double-precision) values."""
    E = np.eye(problem.n_var) * step * np.maximum(np.abs(x), 1.0)
    plus, minus = problem.smooth(x + E)[0], problem.smooth(x - E)[0]
    width = 2 * np.diag(E)
    return ((plus.objective - minus.objective) / width,
            ((plus.constraints - minus.constraints) / width[:, None]).T)


@pytest.mark.parametrize("problem", [BEAM, TRUSS], ids=["beam", "truss"])
def test_jacobians_are_the_double_models_derivatives(problem):
    if problem is TRUSS and not hasattr(truss, "derivatives"):
        pytest.skip("the truss's derivatives are not part of this build")
    X = random_vectors(problem, 8, 6)
    values, J = problem.smooth(X)
    assert J.objective.shape == (8, problem.n_var)
    assert J.constraints.shape == (8, problem.n_con, problem.n_var)
    assert np.array_equal(problem.jacobian(X).constraints, J.constraints)
    # The smooth values are the single-precision ones but for their rounding
    # (which the truss's sums and tube iterations gather to about 1e-5).
    single = problem.evaluate(X)
    assert np.allclose(values.objective, single.objective, rtol=1e-4)
    assert np.allclose(values.constraints, single.constraints, rtol=1e-4, atol=1e-4)
    for i, x in enumerate(X):
        fd_objective, fd_constraints = central_differences(problem, x, 1e-6)
        assert np.allclose(J.objective[i], fd_objective, rtol=1e-6, atol=1e-6 *
                           np.abs(fd_objective).max())
        assert np.allclose(J.constraints[i], fd_constraints, rtol=1e-5, atol=1e-6)


def test_slsqp_reaches_the_beam_optimum_with_the_exact_jacobian():
    minimize = pytest.importorskip("scipy.optimize").minimize
    for scaled, most in ((True, 10), (False, 40)):
        arguments = BEAM.minimize_arguments(scaled=scaled)
        found = minimize(**arguments, method="SLSQP", options={"ftol": 1e-6, "maxiter": 100})
        x = found.x * (BEAM.variable_scales if scaled else 1)
        v = BEAM.evaluate(x)
        assert found.success and found.nit <= most
        assert float(v.objective) == pytest.approx(61914.79, rel=1e-6)
        assert v.constraints.max() < 1e-5


def test_population_adapters():
    optimize = pytest.importorskip("scipy.optimize")
    X = random_vectors(TRUSS, 40, 7)
    X[3] = UNSOUND
    objective = TRUSS.vectorized()
    assert np.array_equal(objective(X.T), TRUSS.evaluate(X).objective)
    penalised = TRUSS.vectorized(penalty=1e3)(X.T)
    bad = ~TRUSS.feasible(TRUSS.evaluate(X))
    assert bad[3] and (penalised[bad] >= 1e3).all()
    assert np.array_equal(penalised[~bad], objective(X.T)[~bad])
    arguments = TRUSS.differential_evolution_arguments()
    g = arguments["constraints"].fun(X.T)
    assert g.shape == (TRUSS.n_con + 1, 40) and g[-1, 3] == 1.0
    before = TRUSS.evaluations
    arguments["func"](X.T)  # the members are known: no evaluation
    assert TRUSS.evaluations == before
    found = optimize.differential_evolution(**arguments, popsize=6, maxiter=40, seed=2,
                                            polish=False)
    v = TRUSS.evaluate(found.x)
    assert TRUSS.feasible(v) and float(v.objective) < 62.0


def test_optuna_ask_tell_in_batches():
    optuna = pytest.importorskip("optuna")
    optuna.logging.set_verbosity(optuna.logging.WARNING)
    sampler = optuna.samplers.NSGAIISampler(seed=3, constraints_func=truss.Problem.optuna_constraints)
    study = optuna.create_study(sampler=sampler)
    problem = truss.Problem()
    problem.optuna_ask_tell(study, trials=90, batch=40)
    assert len(study.trials) == 90 and problem.evaluations == 90
    trial = study.trials[17]
    x = np.array([trial.params[n] for n in problem.names])
    v = problem.evaluate(x)
    assert trial.value == float(v.objective)
    assert trial.user_attrs["constraints"] == [float(g) for g in v.constraints]
    assert all(problem.lower[i] <= x[i] <= problem.upper[i] for i in range(12))
    assert math.isfinite(study.best_trial.value)


# ------------------------------------------------------------ arguments and settings

@pytest.mark.parametrize("problem", [BEAM, TRUSS], ids=["beam", "truss"])
def test_one_vector_and_batches_take_the_models_checks(problem):
    x = np.array(problem.x0)
    x[3] = 1e39
    for X in (x, x[None], np.stack([problem.x0, x]), list(x)):
        with pytest.raises(ValueError, match=r"X(\[\d+(, \d+)?\])? is 1e\+39, beyond single precision"):
            problem.evaluate(X)
    # The double-precision model takes it.
    assert problem.smooth(x)[0].objective.shape == ()
    for call in (problem.evaluate, problem.jacobian, problem.smooth):
        for X in (problem.x0, np.stack([problem.x0] * 3)):
            with pytest.raises(ValueError, match="threads"):
                call(X, threads=-5)
            with pytest.raises(TypeError, match="threads"):
                call(X, threads="abc")
        with pytest.raises(ValueError, match=f"X must have shape \\({problem.n_var},\\)"):
            call(problem.x0[:-1])


@pytest.mark.parametrize("arguments, error, named", [
    ({"loads": [1, 2]}, ValueError, "loads"),
    ({"loads": "abc"}, TypeError, "loads"),
    ({"panel_length": "abc"}, TypeError, "panel_length"),
    ({"panel_length": 0}, ValueError, "panel_length"),
    ({"height": math.nan}, ValueError, "height"),
    ({"min_length": 0}, ValueError, "min_length"),
    ({"min_length": 2.0, "max_length": 1.0}, ValueError, "max_length"),
    ({"height_margin": math.inf}, ValueError, "height_margin"),
    ({"shape_margin": math.nan}, ValueError, "shape_margin"),
    ({"lower": np.zeros(11)}, ValueError, "lower"),
    ({"lower": TRUSS.upper}, ValueError, "lower must be below upper"),
    ({"upper": np.full(12, 1e39)}, ValueError, "upper"),
])
def test_truss_settings_are_refused_by_name(arguments, error, named):
    with pytest.raises(error, match=named):
        truss.Problem(**arguments)


def test_the_box_is_a_setting():
    lower, upper = np.array(BEAM.lower), np.array(BEAM.upper)
    lower[0], upper[5] = 50.0, 4.0
    p = beam.Problem(lower=lower, upper=upper)
    assert np.array_equal(p.lower, lower) and np.array_equal(p.upper, upper)
    assert not p.lower.flags.writeable
    assert p.minimize_arguments()["bounds"][0] == (50.0, 100.0)
    assert "lower=" in repr(p) and repr(BEAM) == "structural.beam.Problem()"
    for bad, named in (({"upper": lower}, "below upper"), ({"lower": [1] * 9}, "lower"),
                       ({"lower": np.full(10, -math.inf)}, "lower")):
        with pytest.raises(ValueError, match=named):
            beam.Problem(**bad)
    t = truss.Problem(lower=np.full(12, -1.0), upper=np.full(12, 8.0))
    assert np.array_equal(t.differential_evolution_arguments()["bounds"][0], (-1.0, 8.0))


def test_evaluations_count_every_vector_the_model_saw():
    p = truss.Problem()
    p.evaluate(p.x0)
    p.evaluate(random_vectors(p, 5, 8))
    p.jacobian(p.x0)
    p.smooth(random_vectors(p, 3, 9).reshape(3, 1, 12))
    assert p.evaluations == 10


def test_coincident_and_flat_nodes_give_defined_values_without_warnings():
    x = np.array(TRUSS.x0)
    x[2:4] = x[0:2]  # design node 2 on design node 1
    flat = np.array(TRUSS.x0)
    flat[0:4] = 6.0, 0.0, 6.0, 0.0  # and both on chord node 2: panel 1's triangle a point
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for X in (x, flat, np.stack([x, flat])):
            values = TRUSS.evaluate(X)
            smooth, J = TRUSS.smooth(X)
            for g in (values.constraints, smooth.constraints):
                assert not np.isnan(g[..., 2:]).any()
    assert TRUSS.evaluate(x).constraints[TRUSS.constraint_names.index("clearance 1")] == 0.01
    assert TRUSS.evaluate(flat).constraints[TRUSS.constraint_names.index("shape 1")] == 0.01


@pytest.mark.parametrize("problem", [BEAM, TRUSS], ids=["beam", "truss"])
def test_the_sparsity_patterns_hold_every_non_zero_partial(problem):
    J = problem.jacobian(random_vectors(problem, 200, 10))
    assert not (J.constraints[:, ~problem.constraint_pattern]).any()
    assert not (J.objective[:, ~problem.objective_pattern]).any()
    assert problem.constraint_pattern.shape == (problem.n_con, problem.n_var)
    assert problem.constraint_pattern.sum() < problem.n_con * problem.n_var / 2


def test_the_package_layers_run_one_way():
    source = (pathlib.Path(structural.__file__).parent / "_problems.py").read_text()
    imports = {line.split()[1] for line in source.splitlines()
               if line.startswith(("import ", "from "))}
    assert imports <= {"__future__", "math", "typing", "numpy", "numpy.typing", ".", "._batch"}
    assert "from . import _models\n" in source


# ------------------------------------------------------------ the recipes

def test_trust_constr_reaches_the_beam_optimum_with_the_constraint_objects():
    optimize = pytest.importorskip("scipy.optimize")
    arguments = BEAM.minimize_arguments(objects=True)
    assert isinstance(arguments["bounds"], optimize.Bounds)
    assert isinstance(arguments["constraints"], optimize.NonlinearConstraint)
    found = optimize.minimize(**arguments, method="trust-constr",
                              options={"gtol": 1e-12, "xtol": 1e-14, "barrier_tol": 1e-12,
                                       "initial_barrier_parameter": 1e-6, "maxiter": 1000})
    v = BEAM.evaluate(found.x)
    assert float(v.objective) == pytest.approx(61914.789, rel=1e-6)
    assert v.constraints.max() < 1e-6


@pytest.mark.parametrize("problem, optimum", [(BEAM, 61914.789), (TRUSS, 56.5)],
                         ids=["beam", "truss"])
def test_the_nlopt_functions_compute_each_point_once(problem, optimum):
    nlopt = pytest.importorskip("nlopt")
    p = beam.Problem() if problem is BEAM else truss.Problem()
    s = p.variable_scales
    objective, constraints = p.nlopt_functions(scaled=True)
    p.evaluations = 0  # after the objective's scale
    points = set()

    def counted(function):
        def call(*arguments):
            points.add(arguments[-2].tobytes())
            return function(*arguments)
        return call

    opt = nlopt.opt(nlopt.LD_SLSQP, p.n_var)
    opt.set_lower_bounds(p.lower / s)
    opt.set_upper_bounds(p.upper / s)
    opt.set_min_objective(counted(objective))
    opt.add_inequality_mconstraint(counted(constraints), [1e-8] * p.n_con)
    opt.set_xtol_rel(1e-8)
    opt.set_maxeval(500)
    x = opt.optimize(p.x0 / s) * s
    v = p.evaluate(x)
    assert p.evaluations == len(points) + 1
    assert float(v.objective) == pytest.approx(optimum, rel=1e-4 if problem is TRUSS else 1e-6)
    assert p.feasible(v, tolerance=1e-6)
