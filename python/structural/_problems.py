"""The two models as optimisation problems: structural.beam.Problem and
structural.truss.Problem.

A problem is a flat design vector of float64 values with names, a box and a
feasible start; one objective to minimise; constraints, each met when it is
zero or negative. Everything a problem computes comes from the library's
problems (structural/beam_problem.hpp, structural/truss_problem.hpp) through
the extension: evaluate() gives the values of the single-precision model
(the programs' bits, converted to float64 and, for the constraints, scaled
as documented); smooth() and jacobian() give the double-precision model and
its exact derivatives; the settings (the box, the truss's fixed values,
bounds and margins) are checked there. This module checks and converts the
arguments as the models' functions do, and holds the adapters that hand the
same functions to optimisers in the forms they take.
"""
from __future__ import annotations

import math
from typing import TYPE_CHECKING, Any, Callable, ClassVar, Dict, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _models
from ._batch import BatchResult, Member, convert, thread_count

_F64 = np.dtype(np.float64)
_new = object.__new__
# Vectors per thread before a batch is cut: a vector is one design of the
# model, so the library's designs per thread (about 1 ms of model work), and
# its derivatives per thread for the Jacobians.
_BEAM_PER_THREAD = _models.beam.DESIGNS_PER_THREAD
_TRUSS_PER_THREAD = _models.truss.DESIGNS_PER_THREAD
_BEAM_DERIVATIVES_PER_THREAD = _models.beam.DERIVATIVES_PER_THREAD
_TRUSS_DERIVATIVES_PER_THREAD = _models.truss.DERIVATIVES_PER_THREAD


def _table(values: Any, dtype: npt.DTypeLike = np.float64) -> npt.NDArray[Any]:
    table = np.array(values, dtype=dtype)
    table.flags.writeable = False
    return table


def _number(name: str, value: Any, dtype: npt.DTypeLike = _F64) -> float:
    """A setting that is one number, checked and converted as the models'
    arguments are (named when refused)."""
    return float(convert(value, Member(name, ()), dtype))


def _vector(name: str, value: Any, n: int, dtype: npt.DTypeLike = _F64) -> npt.NDArray[Any]:
    """A setting of n numbers, checked and converted likewise."""
    array = convert(value, Member(name, (n,)), dtype)
    if array.shape != (n,):
        raise ValueError(f"{name} must have shape ({n},), got shape {array.shape}")
    return array


class Values(BatchResult):
    """The objective (...) and the constraints (..., n_con), float64, of a
    batch of vectors; a constraint is met when it is zero or negative."""
    _fields: ClassVar[Tuple[str, ...]] = ("objective", "constraints")
    __slots__ = ()
    objective: npt.NDArray[np.float64]
    constraints: npt.NDArray[np.float64]


class TrussValues(Values):
    """As Values, and per vector the model's `sound` flag (bool) and its
    `guards` (uint32 Guard flags)."""
    _fields = ("objective", "constraints", "sound", "guards")
    __slots__ = ()
    sound: npt.NDArray[np.bool_]
    guards: npt.NDArray[np.uint32]


class Jacobian(BatchResult):
    """Derivatives over a batch of vectors: objective (..., n_var) and
    constraints (..., n_con, n_var), float64. From the library, a view of
    the d_objective and d_constraints fields of its Derivatives records."""
    _fields = ("objective", "constraints")
    __slots__ = ()
    objective: npt.NDArray[np.float64]
    constraints: npt.NDArray[np.float64]

    def _member(self, field: str) -> Optional[npt.NDArray[Any]]:
        if self._records is not None:
            return self._records["d_" + field]
        return super()._member(field)


class Problem:
    """What structural.beam.Problem and structural.truss.Problem share.

    names               the variables, in the order of the vector
    lower, upper        the box, float64 (n_var,) (settable when made)
    x0                  a feasible start, float64 (n_var,)
    constraint_names    one per constraint, g <= 0 is met
    n_var, n_con        the counts
    objective_pattern   which partials of the objective can be non-zero,
                        bool (n_var,)
    constraint_pattern  which partials of the constraints can be non-zero,
                        bool (n_con, n_var), for optimisers that take
                        sparse Jacobians
    evaluations         the vectors the model has seen so far, through
                        evaluate(), smooth() and jacobian() alike (settable)
    """

    evaluations = 0

    names: Tuple[str, ...]
    constraint_names: Tuple[str, ...]
    lower: npt.NDArray[Any]
    upper: npt.NDArray[Any]
    x0: npt.NDArray[Any]
    objective_pattern: npt.NDArray[np.bool_]
    constraint_pattern: npt.NDArray[np.bool_]
    _values: type[Values] = Values
    _per_thread = 1
    _derivatives_per_thread = 1
    _dtype: np.dtype[Any]
    _derivatives_dtype: np.dtype[Any]
    _one: Tuple[int, ...]
    # The extension's checked settings of this problem, whose methods are
    # evaluate(x, values, threads), evaluate_one(x), derivatives(x, values,
    # threads) and derivatives_one(x); bound in _bind.
    _call: Callable[[npt.NDArray[Any], npt.NDArray[Any], int], None]
    _one_call: Callable[[npt.NDArray[Any]], npt.NDArray[Any]]
    _derivatives_call: Callable[[npt.NDArray[Any], npt.NDArray[Any], int], None]
    _derivatives_one: Callable[[npt.NDArray[Any]], npt.NDArray[Any]]

    def _bind(self, settings: Any) -> None:
        self._settings = settings
        self.lower = _table(self._lower)
        self.upper = _table(self._upper)
        self._call, self._one_call = settings.evaluate, settings.evaluate_one
        self._derivatives_call, self._derivatives_one = settings.derivatives, settings.derivatives_one

    def _box(self, lower: Any, upper: Any, module: Any) -> None:
        """The box from the arguments (default the module's), float64."""
        n = len(module.NAMES)
        self._lower = _vector("lower", module.LOWER if lower is None else lower, n)
        self._upper = _vector("upper", module.UPPER if upper is None else upper, n)

    @property
    def n_var(self) -> int:
        return len(self.names)

    @property
    def n_con(self) -> int:
        return len(self.constraint_names)

    def evaluate(self, X: Any, threads: Optional[int] = None) -> Values:
        """The objective and constraints of X, shape (n_var,) or (..., n_var)
        (float64; other real arrays are converted). Each value is rounded to
        single precision as the program reads it: a finite value beyond
        single precision is refused with a ValueError naming it, as
        structural.beam.evaluate refuses it. threads as for
        structural.beam.evaluate, checked for one vector too."""
        if type(X) is np.ndarray and X.shape == self._one and X.dtype is _F64:
            # One vector, the lean path (the extension reads it whatever its
            # stride and makes its record): the result made as _from_records
            # makes it.
            if threads is not None:
                thread_count(threads, 1, 1)
            try:
                records = self._one_call(X)
            except OverflowError:
                self._refuse(X)
            self.evaluations += 1
            result: Values = _new(self._values)
            result._shape, result._records, result._members = (), records, None
            return result
        x = self._vectors(X)
        values = np.empty(x.shape[:-1], self._dtype)
        try:
            self._call(x, values, thread_count(threads, values.size, self._per_thread))
        except OverflowError:
            self._refuse(x)
        self.evaluations += values.size
        return self._values._from_records(values)

    def _vectors(self, X: Any) -> npt.NDArray[Any]:
        """X checked and converted as the models' arguments are, kept in
        double precision, C-contiguous as the extension takes it."""
        return np.ascontiguousarray(convert(X, Member("X", (self.n_var,)), _F64))

    def _refuse(self, x: npt.NDArray[Any]) -> None:
        """Raises the ValueError for a value of x beyond single precision,
        which the extension found."""
        convert(x, Member("X", (self.n_var,)))
        raise ValueError("X holds a value beyond single precision")

    def jacobian(self, X: Any, threads: Optional[int] = None) -> Jacobian:
        """The derivatives of the objective and of every constraint with
        respect to the variables at X, shape (n_var,) or (..., n_var), from
        the exact derivatives of the double-precision model (X kept in
        float64)."""
        return self.smooth(X, threads)[1]

    def smooth(self, X: Any, threads: Optional[int] = None) -> Tuple[Values, Jacobian]:
        """(values, jacobian) of the double-precision model at X, from one
        call of the library's problem derivatives: the smooth function whose
        exact Jacobian jacobian() gives. Its values differ from evaluate()'s
        by the single-precision rounding. threads as for evaluate."""
        if type(X) is np.ndarray and X.shape == self._one and X.dtype is _F64:
            if threads is not None:
                thread_count(threads, 1, 1)
            records = self._derivatives_one(X)
            self.evaluations += 1
        else:
            x = self._vectors(X)
            records = np.empty(x.shape[:-1], self._derivatives_dtype)
            self._derivatives_call(x, records, thread_count(threads, records.size,
                                                            self._derivatives_per_thread))
            self.evaluations += records.size
        values: Values = _new(Values)
        values._shape, values._records, values._members = records.shape, records, None
        jacobian: Jacobian = _new(Jacobian)
        jacobian._shape, jacobian._records, jacobian._members = records.shape, records, None
        return values, jacobian

    def feasible(self, values: Values, tolerance: float = 0.0) -> npt.NDArray[Any]:
        """Whether every constraint of `values` (from evaluate) is at most
        `tolerance`; for the truss also that the design is sound."""
        unsound = self._unsound(values)
        met: npt.NDArray[np.bool_] = np.all(values.constraints <= tolerance, axis=-1)
        return met if unsound is None else met & ~unsound

    def _unsound(self, values: Values) -> Optional[npt.NDArray[Any]]:
        """Where a result is unsound, for a problem whose results say."""
        return None

    # ------------------------------------------------------------ adapters

    @property
    def variable_scales(self) -> npt.NDArray[Any]:
        """What minimize_arguments(scaled=True) divides each variable by:
        its magnitude at x0 (at least 1e-3)."""
        return np.maximum(np.abs(self.x0), 1e-3)  # type: ignore[no-any-return]

    def minimize_arguments(self, x0: Any = None, scaled: bool = False,
                           objective_scale: Optional[float] = None,
                           smooth: bool = True, objects: bool = False) -> Dict[str, Any]:
        """Keyword arguments of scipy.optimize.minimize for methods with
        bounds and inequality constraints (SLSQP, trust-constr, COBYLA):
        fun, x0, jac, bounds and constraints (one "ineq" dict with jac, the
        constraints negated as SciPy takes them, >= 0 met), from `x0`
        (default the problem's). The objective is divided by
        `objective_scale` (default: its magnitude at the start), so that it is
        of order one as SLSQP's tolerance expects. With scaled=True the
        optimiser's variables are u = x / variable_scales (all of order one
        at the start; SLSQP then needs far fewer iterations): the design is
        found.x * p.variable_scales. With smooth=True (the default) the
        values are those of the double-precision model the Jacobian belongs
        to (smooth(); one model call per point gives both), with
        smooth=False the single-precision values of evaluate(), which move in
        steps of a unit in the last place and can stall a line search. Value
        and Jacobian are each computed once per point.

            found = minimize(**p.minimize_arguments(scaled=True), method="SLSQP")
            x = found.x * p.variable_scales

        With objects=True, bounds is a scipy.optimize.Bounds and constraints
        one NonlinearConstraint of all the constraints (upper bound 0, as
        the problem states them, with their Jacobian), the forms
        trust-constr takes best:

            found = minimize(**p.minimize_arguments(scaled=True, objects=True),
                             method="trust-constr")
        """
        cache = _PointCache(self, smooth)
        start = self.x0 if x0 is None else np.asarray(x0, dtype=np.float64)
        s = self.variable_scales if scaled else np.ones(self.n_var)
        scale = objective_scale
        if scale is None:
            scale = abs(float(self.evaluate(start).objective)) or 1.0
        arguments: Dict[str, Any] = {
            "fun": lambda u: float(cache.values(u * s).objective) / scale,
            "x0": start / s,
            "jac": lambda u: cache.jacobian(u * s).objective * (s / scale),
        }
        if objects:
            from scipy.optimize import Bounds, NonlinearConstraint

            arguments["bounds"] = Bounds(self.lower / s, self.upper / s)
            arguments["constraints"] = NonlinearConstraint(
                lambda u: cache.values(u * s).constraints, -np.inf, 0.0,
                jac=lambda u: cache.jacobian(u * s).constraints * s)
        else:
            arguments["bounds"] = list(zip(self.lower / s, self.upper / s))
            arguments["constraints"] = [{"type": "ineq",
                                         "fun": lambda u: -cache.values(u * s).constraints,
                                         "jac": lambda u: -cache.jacobian(u * s).constraints * s}]
        return arguments

    def nlopt_functions(self, scaled: bool = False, objective_scale: Optional[float] = None
                        ) -> Tuple[Callable[[npt.NDArray[Any], npt.NDArray[Any]], float],
                                   Callable[[npt.NDArray[Any], npt.NDArray[Any],
                                             npt.NDArray[Any]], None]]:
        """(objective, constraints) for an NLopt optimiser of n_var
        variables: objective(u, grad) for set_min_objective and
        constraints(result, u, grad) for add_inequality_mconstraint (n_con
        constraints, <= 0 met, as NLopt takes them). NLopt asks for the
        objective and then the constraints at each point: both come from one
        smooth() of the point, values and Jacobian together. The objective
        is divided by objective_scale (default its magnitude at the start);
        with scaled=True the variables are u = x / variable_scales, as for
        minimize_arguments, and so are the bounds to set:

            objective, constraints = p.nlopt_functions(scaled=True)
            opt.set_lower_bounds(p.lower / p.variable_scales)
        """
        cache = _PointCache(self, smooth=True)
        s = self.variable_scales if scaled else np.ones(self.n_var)
        scale: float = (abs(float(self.evaluate(self.x0).objective)) or 1.0
                        if objective_scale is None else objective_scale)

        def objective(u: npt.NDArray[Any], grad: npt.NDArray[Any]) -> float:
            x = u * s
            if grad.size:
                grad[:] = cache.jacobian(x).objective * (s / scale)
            return float(cache.values(x).objective) / scale

        def constraints(result: npt.NDArray[Any], u: npt.NDArray[Any],
                        grad: npt.NDArray[Any]) -> None:
            x = u * s
            if grad.size:
                grad[:] = cache.jacobian(x).constraints * s
            result[:] = cache.values(x).constraints

        return objective, constraints

    def vectorized(self, penalty: Optional[float] = None) -> Callable[[npt.NDArray[Any]], npt.NDArray[Any]]:
        """The objective as a function of a population X of shape (n_var, S),
        one column per member (SciPy's vectorized=True), returning (S,).
        With a `penalty`, every member that is not feasible (see feasible())
        gets penalty plus penalty times its largest constraint violation, so
        that an optimiser without constraints is steered to the feasible
        region."""
        def objective(X: npt.NDArray[Any]) -> npt.NDArray[Any]:
            values = self.evaluate(np.asarray(X).T)
            f = np.array(values.objective, dtype=np.float64)
            if penalty is not None:
                bad = ~self.feasible(values)
                worst = np.max(values.constraints, axis=-1)
                f[bad] = penalty * (1.0 + np.where(np.isfinite(worst[bad]), worst[bad], 1e6))
            return np.where(np.isfinite(f), f, np.inf if penalty is None else 1e6 * penalty)
        return objective

    def differential_evolution_arguments(self) -> Dict[str, Any]:
        """Keyword arguments of scipy.optimize.differential_evolution over the
        box with the constraints as one vectorised NonlinearConstraint (upper
        bound 0; for the truss one more component, 1 for an unsound design)
        and the objective vectorised: func, bounds, x0, constraints,
        vectorized=True and updating="deferred". Each generation's
        constraints and objective come from one batch evaluation.

            found = differential_evolution(**p.differential_evolution_arguments(),
                                           popsize=20, seed=1)
        """
        from scipy.optimize import NonlinearConstraint

        cache = _PopulationCache(self)
        return {
            "func": cache.objective,
            "bounds": list(zip(self.lower, self.upper)),
            "x0": self.x0.copy(),
            "constraints": NonlinearConstraint(cache.constraints, -np.inf, 0.0),
            "vectorized": True,
            "updating": "deferred",
        }

    def optuna_ask_tell(self, study: Any, trials: int, batch: int = 64,
                        threads: Optional[int] = None) -> None:
        """Runs `trials` trials of an Optuna study in batches of `batch`:
        asks for a batch of trials, suggests each variable within the box
        under its name, evaluates the whole batch in one call and tells each
        trial its objective, keeping its constraints in the trial's user
        attribute "constraints" for a sampler made with
        constraints_func=structural.beam.Problem.optuna_constraints (or the
        truss's). Optuna is imported by the study, not here."""
        done = 0
        while done < trials:
            asked = [study.ask() for _ in range(min(batch, trials - done))]
            X = np.array([[t.suggest_float(name, lo, hi)
                           for name, lo, hi in zip(self.names, self.lower, self.upper)]
                          for t in asked])
            values = self.evaluate(X, threads=threads)
            ok = self.feasible(values)
            for t, f, g, good in zip(asked, values.objective, values.constraints, ok):
                # Optuna reads constraints > 0 as violated, as this problem does.
                t.set_user_attr("constraints", [float(v) if np.isfinite(v) else 1e300 for v in g])
                study.tell(t, float(f) if np.isfinite(f) else math.inf if good else 1e300)
            done += len(asked)

    @staticmethod
    def optuna_constraints(trial: Any) -> List[float]:
        """The constraints of a finished trial, for a sampler's
        constraints_func."""
        return list(trial.user_attrs["constraints"])


class _PointCache:
    """A problem's values and Jacobian at the last point asked for: SciPy asks
    for the objective and the constraints (and their derivatives) at the same
    point in turn. Smooth: both from the double-precision model, one call."""

    def __init__(self, problem: Problem, smooth: bool = False):
        self.problem, self.smooth = problem, smooth
        self.key_values: Optional[bytes] = None
        self.key_jacobian: Optional[bytes] = None
        self.evaluations = 0
        self.jacobians = 0

    def values(self, x: npt.NDArray[Any]) -> Values:
        x = np.ascontiguousarray(x, dtype=np.float64)
        if self.key_values != x.tobytes():
            if self.smooth:
                self.jacobian(x)
            else:
                self.last_values = self.problem.evaluate(x)
                self.key_values = x.tobytes()
                self.evaluations += 1
        return self.last_values

    def jacobian(self, x: npt.NDArray[Any]) -> Jacobian:
        x = np.ascontiguousarray(x, dtype=np.float64)
        if self.key_jacobian != x.tobytes():
            if self.smooth:
                self.last_values, self.last_jacobian = self.problem.smooth(x)
                self.key_values = x.tobytes()
            else:
                self.last_jacobian = self.problem.jacobian(x)
            self.key_jacobian = x.tobytes()
            self.jacobians += 1
        return self.last_jacobian


class _PopulationCache:
    """differential_evolution asks for the constraints of a whole generation
    and then for the objective of its feasible members: one batch gives
    both, looked up by member."""

    def __init__(self, problem: Problem):
        self.problem = problem
        self.known: Dict[bytes, Tuple[float, npt.NDArray[Any]]] = {}
        self.evaluations = 0

    def _lookup(self, X: npt.NDArray[Any]) -> List[Tuple[float, npt.NDArray[Any]]]:
        members = np.ascontiguousarray(np.asarray(X, dtype=np.float64).T)
        if members.ndim == 1:
            members = members[None, :]
        keys = [m.tobytes() for m in members]
        missing = [i for i, k in enumerate(keys) if k not in self.known]
        if missing:
            if len(self.known) > 1 << 16:
                self.known.clear()
            values = self.problem.evaluate(members[missing])
            self.evaluations += len(missing)
            unsound = self.problem._unsound(values)
            for j, i in enumerate(missing):
                g = np.array(values.constraints[j])
                g = np.where(np.isnan(g), 1e6, g)
                if unsound is not None:  # one more component: 1 when unsound
                    g = np.append(g, 1.0 if unsound[j] else 0.0)
                self.known[keys[i]] = (float(values.objective[j]), g)
        return [self.known[k] for k in keys]

    def objective(self, X: npt.NDArray[Any]) -> npt.NDArray[Any]:
        f = np.array([v[0] for v in self._lookup(X)])
        return np.where(np.isfinite(f), f, np.inf)

    def constraints(self, X: npt.NDArray[Any]) -> npt.NDArray[Any]:
        g = np.array([v[1] for v in self._lookup(X)]).T
        return g if np.ndim(X) > 1 else g[:, 0]


# ---------------------------------------------------------------- the beam

_beam = _models.problems.beam


class BeamProblem(Problem):
    """The beam: minimise the volume over heights 1-5 then widths 1-5 within
    the box (by default heights 1 to 100, widths 0.1 to 10), from the
    example design (volume 75000), subject to the model's 21 constraints
    each divided by constraint_scales (1 for the stress and deflection
    ratios, 20 for height - 20 width, 1 for 1 - width, 5 for 5 - height):
    dimensionless, of order one near their limits.
    BeamProblem.evaluate(X).constraints times constraint_scales are the
    model's own values, as structural.beam.evaluate gives them (in float32).

    lower, upper: the box (10 values each), checked by the library: finite,
    within single precision, lower below upper."""

    names = tuple(_beam.NAMES)
    constraint_names = tuple(_beam.CONSTRAINT_NAMES)
    x0 = _table(_beam.START)
    constraint_scales = _table(_beam.CONSTRAINT_SCALES)
    objective_pattern = _table(_beam.OBJECTIVE_PATTERN, np.bool_)
    constraint_pattern = _table(_beam.CONSTRAINT_PATTERN, np.bool_)
    _dtype = _beam.VALUES_DTYPE
    _derivatives_dtype = _beam.DERIVATIVES_DTYPE
    _one = (len(_beam.NAMES),)
    _per_thread = _BEAM_PER_THREAD
    _derivatives_per_thread = _BEAM_DERIVATIVES_PER_THREAD

    def __init__(self, lower: Any = None, upper: Any = None):
        self._box(lower, upper, _beam)
        self._bind(_beam.Settings(self._lower, self._upper))

    def __repr__(self) -> str:
        if np.array_equal(self.lower, _beam.LOWER) and np.array_equal(self.upper, _beam.UPPER):
            return "structural.beam.Problem()"
        return (f"structural.beam.Problem(lower={self.lower.tolist()!r}, "
                f"upper={self.upper.tolist()!r})")


# ---------------------------------------------------------------- the truss

_truss = _models.problems.truss


class TrussProblem(Problem):
    """The truss: minimise the weight (kg) over the x and y factors of
    design node 1, then of node 2, ... node 6, within the box (by default
    that of the example study: design node k's x factor from 7 - k to
    8 - k, y factors from 0.05 to 2), from the example design (62.022 kg),
    with the panel length, height and loads held fixed, subject to (each
    <= 0 met, dimensionless):

      shortest bar    1 - min_length / min_length
      longest bar     max_length / max_length - 1 (-1 when unbounded)
      above chord k   height_margin - y of design node k / height
      x step k        step_margin - (x of design node k - x of the next node
                      towards the wall, node 15 after design node 6) / panel length
      clearance k     clearance_margin - distance of chord node 2k below the
                      line of panel k's shaped-chord bar / height
                      (clearance_margin where the bar has no length)
      shape tip, k    shape_margin - quality of the tip triangle and of panel
                      k's triangle (4 sqrt(3) x signed area / sum of squared
                      sides: 1 equilateral, 0 flat or without size)

    The last four are smooth forms of the conditions of TrussResult.sound:
    with every margin positive, a vector meeting them all gives a sound
    design unless a guard acts (feasible() checks `sound` too). The
    settings are checked by the library: panel_length and height positive
    and finite, 0 < min_length < max_length, finite margins, the box finite
    and within single precision with lower below upper; a ValueError names
    the one that is not."""

    names = tuple(_truss.NAMES)
    constraint_names = tuple(_truss.CONSTRAINT_NAMES)
    x0 = _table(_truss.START)
    objective_pattern = _table(_truss.OBJECTIVE_PATTERN, np.bool_)
    constraint_pattern = _table(_truss.CONSTRAINT_PATTERN, np.bool_)
    _values = TrussValues
    _dtype = _truss.VALUES_DTYPE
    _derivatives_dtype = _truss.DERIVATIVES_DTYPE
    _one = (len(_truss.NAMES),)
    _per_thread = _TRUSS_PER_THREAD
    _derivatives_per_thread = _TRUSS_DERIVATIVES_PER_THREAD

    def __init__(self, panel_length: float = 1.0, height: float = 1.0,
                 loads: Any = None, min_length: float = _truss.DEFAULT_MIN_LENGTH,
                 max_length: float = math.inf, height_margin: float = _truss.DEFAULT_MARGINS[0],
                 step_margin: float = _truss.DEFAULT_MARGINS[1],
                 clearance_margin: float = _truss.DEFAULT_MARGINS[2],
                 shape_margin: float = _truss.DEFAULT_MARGINS[3],
                 lower: Any = None, upper: Any = None):
        loads = _truss.DEFAULT_LOADS if loads is None else loads
        self.loads = _table(_vector("loads", loads, len(_truss.DEFAULT_LOADS), np.float32),
                            np.float32)
        self.panel_length = np.float32(_number("panel_length", panel_length, np.float32))
        self.height = np.float32(_number("height", height, np.float32))
        self.min_length = _number("min_length", min_length)
        self.max_length = _number("max_length", max_length)
        self.margins = (_number("height_margin", height_margin),
                        _number("step_margin", step_margin),
                        _number("clearance_margin", clearance_margin),
                        _number("shape_margin", shape_margin))
        self._box(lower, upper, _truss)
        self._bind(_truss.Settings(float(self.panel_length), float(self.height),
                                   self.loads.astype(np.float64), self.min_length,
                                   self.max_length, *self.margins, self._lower, self._upper))

    if TYPE_CHECKING:  # Problem.evaluate, whose results here are TrussValues
        def evaluate(self, X: Any, threads: Optional[int] = None) -> TrussValues: ...

    def _unsound(self, values: Values) -> Optional[npt.NDArray[Any]]:
        return ~np.asarray(values.sound)  # type: ignore[attr-defined]

    def __repr__(self) -> str:
        return (f"structural.truss.Problem(panel_length={float(self.panel_length)!r}, "
                f"height={float(self.height)!r}, min_length={self.min_length!r}, "
                f"max_length={self.max_length!r})")
