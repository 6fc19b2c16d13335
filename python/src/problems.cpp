// structural._models.problems: the problem objects' evaluations over NumPy
// arrays of flat double-precision vectors.
//
// Each problem's Settings (checked when made: ValueError with the library's
// text) has the entry points: evaluate and derivatives take a C-contiguous
// float64 array of n vectors and a C-contiguous array of n records of the
// library's problem Values or Derivatives struct, which they fill: for one vector the library's single form, without
// the batch's thread hand-over, so that a call from Python costs little more
// than the model; for more the batch form, in slices with the interpreter
// lock released and signals checked between. The package's structural.beam
// and structural.truss Problem check the arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <structural/beam_problem.hpp>
#include <structural/threads.hpp>
#include <structural/truss_problem.hpp>

#include "arrays.hpp"

namespace py = pybind11;
using structural::python::malformed;

static_assert(sizeof(bool) == 1 && std::is_standard_layout_v<structural::truss::problem::Values>);

namespace {

// The float64 values of `x`: a C-contiguous array of `count` vectors of
// `variables` values each, any shape, or one vector of any stride, copied to
// `one`.
template <std::size_t N>
std::span<const double> vectors(const py::array& x, std::size_t count, std::array<double, N>& one) {
  static const py::dtype float64 = py::dtype::of<double>();
  if ((!x.dtype().is(float64) && !x.dtype().equal(float64)) || static_cast<std::size_t>(x.size()) != count * N)
    malformed("x");
  if (x.ndim() == 1 && count == 1) {
    const char* data = static_cast<const char*>(x.data());
    for (std::size_t i = 0; i < N; ++i) {
      std::memcpy(&one[i], data + static_cast<py::ssize_t>(i) * x.strides(0), sizeof(double));
    }
    return one;
  }
  if (!(x.flags() & py::array::c_style)) malformed("x");
  return {static_cast<const double*>(x.data()), count * N};
}

// The records of `values`: C-contiguous, aligned, writeable, of `dtype`.
template <class Values>
std::span<Values> records(py::array& values, const py::dtype& dtype) {
  if ((!values.dtype().is(dtype) && !values.dtype().equal(dtype)) || !(values.flags() & py::array::c_style) ||
      !values.writeable() || reinterpret_cast<std::uintptr_t>(values.data()) % alignof(Values) != 0)
    malformed("values");
  return {static_cast<Values*>(values.mutable_data()), static_cast<std::size_t>(values.size())};
}

// The Values struct of a problem as an aligned NumPy record dtype:
// objective, constraints and, for the truss, sound and guards. Natural
// alignment is the struct's layout; checked against it member by member.
template <class Values>
py::dtype values_dtype(bool truss) {
  py::list members;
  members.append(py::make_tuple("objective", "f8"));
  members.append(py::make_tuple("constraints", "f8", py::make_tuple(std::tuple_size_v<decltype(Values::constraints)>)));
  if (truss) {
    members.append(py::make_tuple("sound", "?"));
    members.append(py::make_tuple("guards", "u4"));
  }
  const py::dtype dtype = py::module_::import("numpy").attr("dtype")(members, py::arg("align") = true);
  const py::dict fields = dtype.attr("fields");
  bool same = static_cast<std::size_t>(dtype.itemsize()) == sizeof(Values) &&
              fields["constraints"].cast<py::tuple>()[1].cast<std::size_t>() == offsetof(Values, constraints);
  if constexpr (requires { Values::sound; }) {
    same = same && fields["sound"].cast<py::tuple>()[1].cast<std::size_t>() == offsetof(Values, sound) &&
           fields["guards"].cast<py::tuple>()[1].cast<std::size_t>() == offsetof(Values, guards);
  }
  if (!same) throw std::logic_error("structural._models: a problem's Values is not laid out as NumPy aligns it");
  return dtype;
}

// Throws std::overflow_error (OverflowError in Python, where the package
// names the value) when a finite value of `x` would become an infinity in
// single precision (at least FLT_MAX and half a unit of it), as the models'
// evaluate refuses it and the programs do; the infinities are taken as they
// are.
inline constexpr double SINGLE_OVERFLOW = 0x1.ffffffp127;
inline void check_single_precision(std::span<const double> x) {
  // The largest magnitude, NaN passed over, in one pass without a branch
  // (four running maxima, so that each waits on no other); the infinities
  // only looked for when it is that large.
  double largest[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      const double magnitude = std::fabs(x[i + lane]);
      largest[lane] = magnitude > largest[lane] ? magnitude : largest[lane];
    }
  }
  for (; i < x.size(); ++i) {
    const double magnitude = std::fabs(x[i]);
    largest[0] = magnitude > largest[0] ? magnitude : largest[0];
  }
  if (std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3])) < SINGLE_OVERFLOW) return;
  for (const double v : x) {
    if (std::fabs(v) >= SINGLE_OVERFLOW && std::fabs(v) <= DBL_MAX)
      throw std::overflow_error("a value is beyond single precision");
  }
}

// Vectors checked and evaluated at a time on one thread: a few tens of
// kilobytes.
inline constexpr std::size_t CHECKED_PART = 512;

// evaluate(x, values, threads) of a problem, or its derivatives: one vector
// through the library's single form, more through its batch form, slice by
// slice without the interpreter lock (a first slice of `per_thread`
// vectors a thread). `single(x)` and `batch(x, values, threads)` call it.
// With `single_precision`, each slice's values are checked as
// check_single_precision does before it is evaluated.
template <class Values, std::size_t N, class Single, class Batch>
void evaluate_vectors(const py::array& x, py::array& values, const py::dtype& dtype, unsigned threads,
                      std::size_t per_thread, bool single_precision, Single single, Batch batch) {
  const std::span<Values> out = records<Values>(values, dtype);
  std::array<double, N> one;
  const std::span<const double> in = vectors(x, out.size(), one);
  if (out.size() == 1) {
    if (single_precision) check_single_precision(in);
    out[0] = single(in.template first<N>());
    return;
  }
  const std::size_t first = per_thread * (threads ? threads : structural::cores());
  // On one thread, checked and evaluated a part at a time, so that the
  // check brings each part into the cache the evaluation reads it from.
  const std::size_t part = single_precision && threads == 1 ? CHECKED_PART : out.size();
  if (!structural::python::run_in_slices(out.size(), first, [&](std::size_t begin, std::size_t end) {
        for (std::size_t from = begin; from < end; from += part) {
          const std::size_t to = std::min(end, from + part);
          const std::span<const double> vectors = in.subspan(from * N, (to - from) * N);
          if (single_precision) check_single_precision(vectors);
          batch(vectors, out.subspan(from, to - from), threads);
        }
      }))
    throw py::error_already_set();
}

// The first slice of a batch per thread: a beam vector is one beam
// evaluation, a truss vector one truss evaluation and its shape conditions,
// so as many as the model's designs (the library's DESIGNS_PER_THREAD), and
// a vector's derivatives as many as the model's (DERIVATIVES_PER_THREAD).

template <std::size_t N>
py::tuple doubles(const std::array<double, N>& a) {
  py::tuple t(N);
  for (std::size_t i = 0; i < N; ++i) t[i] = a[i];
  return t;
}

template <std::size_t N>
py::tuple texts(const std::array<std::string_view, N>& a) {
  py::tuple t(N);
  for (std::size_t i = 0; i < N; ++i) t[i] = py::str(a[i].data(), a[i].size());
  return t;
}

// One vector (float64, any stride) evaluated with the single form into a
// new 0-d array of `dtype`, for the package's lean path.
template <class Values, std::size_t N, class Single>
py::array evaluate_one(const py::array& x, const py::dtype& dtype, bool single_precision, Single single) {
  std::array<double, N> one;
  const std::span<const double> in = vectors(x, 1, one);
  if (single_precision) check_single_precision(in);
  py::array values(dtype, std::vector<py::ssize_t>{});
  *static_cast<Values*>(values.mutable_data()) = single(in.template first<N>());
  return values;
}

// The Derivatives struct of a problem as an aligned NumPy record dtype:
// objective, constraints, d_objective, d_constraints and, for the truss,
// guards; checked against the struct's layout.
template <class Derivatives>
py::dtype derivatives_dtype() {
  constexpr std::size_t C = std::tuple_size_v<decltype(Derivatives::constraints)>;
  constexpr std::size_t V = std::tuple_size_v<decltype(Derivatives::d_objective)>;
  py::list members;
  members.append(py::make_tuple("objective", "f8"));
  members.append(py::make_tuple("constraints", "f8", py::make_tuple(C)));
  members.append(py::make_tuple("d_objective", "f8", py::make_tuple(V)));
  members.append(py::make_tuple("d_constraints", "f8", py::make_tuple(C, V)));
  if constexpr (requires { Derivatives::guards; }) members.append(py::make_tuple("guards", "u4"));
  const py::dtype dtype = py::module_::import("numpy").attr("dtype")(members, py::arg("align") = true);
  const py::dict fields = dtype.attr("fields");
  const auto offset = [&](const char* name) { return fields[name].cast<py::tuple>()[1].cast<std::size_t>(); };
  bool same = static_cast<std::size_t>(dtype.itemsize()) == sizeof(Derivatives) &&
              offset("constraints") == offsetof(Derivatives, constraints) &&
              offset("d_objective") == offsetof(Derivatives, d_objective) &&
              offset("d_constraints") == offsetof(Derivatives, d_constraints);
  if constexpr (requires { Derivatives::guards; }) same = same && offset("guards") == offsetof(Derivatives, guards);
  if (!same) throw std::logic_error("structural._models: a problem's Derivatives is not laid out as NumPy aligns it");
  return dtype;
}

// A sparsity pattern as a tuple of booleans (a row) or of rows.
template <std::size_t N>
py::tuple pattern(const std::array<bool, N>& row) {
  py::tuple t(N);
  for (std::size_t i = 0; i < N; ++i) t[i] = py::bool_(row[i]);
  return t;
}
template <std::size_t N, std::size_t M>
py::tuple pattern(const std::array<std::array<bool, N>, M>& rows) {
  py::tuple t(M);
  for (std::size_t i = 0; i < M; ++i) t[i] = pattern(rows[i]);
  return t;
}

// The box of a problem's settings from two float64 arrays of N values.
template <std::size_t N>
void set_box(std::array<double, N>& lower, std::array<double, N>& upper, const py::array& low,
             const py::array& high) {
  std::array<double, N> copy;
  const std::span<const double> l = vectors(low, 1, copy);
  std::copy(l.begin(), l.end(), lower.begin());
  const std::span<const double> u = vectors(high, 1, copy);
  std::copy(u.begin(), u.end(), upper.begin());
}

// Raises the settings' check as a ValueError.
template <class Settings, class Check>
const Settings& checked(const Settings& settings, Check check) {
  const std::string_view wrong = check(settings);
  if (!wrong.empty()) throw py::value_error(std::string(wrong));
  return settings;
}

// A problem's tables in its module: VARIABLES, NAMES, LOWER, UPPER, START,
// CONSTRAINT_NAMES and VALUES_DTYPE, which it returns.
template <class Values, std::size_t N, std::size_t C>
py::dtype define_tables(py::module_& m, const std::array<std::string_view, N>& names,
                        const std::array<double, N>& lower, const std::array<double, N>& upper,
                        const std::array<double, N>& start, const std::array<std::string_view, C>& constraint_names,
                        bool truss) {
  m.attr("VARIABLES") = N;
  m.attr("NAMES") = texts(names);
  m.attr("LOWER") = doubles(lower);
  m.attr("UPPER") = doubles(upper);
  m.attr("START") = doubles(start);
  m.attr("CONSTRAINT_NAMES") = texts(constraint_names);
  const py::dtype dtype = values_dtype<Values>(truss);
  m.attr("VALUES_DTYPE") = dtype;
  return dtype;
}

}  // namespace

void define_problems(py::module_ m) {
  m.doc() = "The models as optimisation problems over flat float64 vectors.";
  {
    namespace bp = structural::beam::problem;
    py::module_ b = m.def_submodule("beam");
    const py::dtype dtype =
        define_tables<bp::Values>(b, bp::NAMES, bp::LOWER, bp::UPPER, bp::START, bp::CONSTRAINT_NAMES, false);
    const py::dtype derivatives = derivatives_dtype<bp::Derivatives>();
    b.attr("DERIVATIVES_DTYPE") = derivatives;
    b.attr("CONSTRAINT_SCALES") = doubles(bp::CONSTRAINT_SCALES);
    b.attr("OBJECTIVE_PATTERN") = pattern(bp::OBJECTIVE_PATTERN);
    b.attr("CONSTRAINT_PATTERN") = pattern(bp::CONSTRAINT_PATTERN);
    const auto check = [](const bp::Settings& s) { return bp::check(s); };
    // The beam's evaluation takes no settings: they are checked when made,
    // and the evaluations are methods, so that the package calls them bound,
    // as the truss's.
    py::class_<bp::Settings>(b, "Settings", "The box of a beam problem.")
        .def(py::init([check](const py::array& lower, const py::array& upper) {
               bp::Settings s;
               set_box(s.lower, s.upper, lower, upper);
               return checked(s, check);
             }),
             py::arg("lower"), py::arg("upper"),
             "The box from two float64 arrays of 10 values; ValueError naming what is wrong.")
        .def(
            "evaluate",
            [dtype](const bp::Settings&, const py::array& x, py::array values, unsigned threads) {
              evaluate_vectors<bp::Values, bp::VARIABLES>(
                  x, values, dtype, threads, structural::beam::DESIGNS_PER_THREAD, true,
                  [](std::span<const double, bp::VARIABLES> v) { return bp::evaluate(v); },
                  [](std::span<const double> v, std::span<bp::Values> out, unsigned t) { bp::evaluate(v, out, t); });
            },
            py::arg("x"), py::arg("values"), py::arg("threads"),
            "Evaluates the vectors of the C-contiguous float64 array x (10 values each)\n"
            "into the records of VALUES_DTYPE `values`, one per vector; OverflowError when\n"
            "a finite value is beyond single precision.")
        .def(
            "evaluate_one",
            [dtype](const bp::Settings&, const py::array& x) {
              return evaluate_one<bp::Values, bp::VARIABLES>(
                  x, dtype, true, [](std::span<const double, bp::VARIABLES> v) { return bp::evaluate(v); });
            },
            py::arg("x"), "One vector of 10 float64 values into a new 0-d record of VALUES_DTYPE.")
        .def(
            "derivatives",
            [derivatives](const bp::Settings&, const py::array& x, py::array values, unsigned threads) {
              evaluate_vectors<bp::Derivatives, bp::VARIABLES>(
                  x, values, derivatives, threads, structural::beam::DERIVATIVES_PER_THREAD, false,
                  [](std::span<const double, bp::VARIABLES> v) { return bp::derivatives(v); },
                  [](std::span<const double> v, std::span<bp::Derivatives> out, unsigned t) {
                    bp::derivatives(v, out, t);
                  });
            },
            py::arg("x"), py::arg("values"), py::arg("threads"),
            "The derivatives of the vectors of x into the records of DERIVATIVES_DTYPE `values`.")
        .def(
            "derivatives_one",
            [derivatives](const bp::Settings&, const py::array& x) {
              return evaluate_one<bp::Derivatives, bp::VARIABLES>(
                  x, derivatives, false, [](std::span<const double, bp::VARIABLES> v) { return bp::derivatives(v); });
            },
            py::arg("x"), "The derivatives of one vector into a new 0-d record of DERIVATIVES_DTYPE.");
  }
  {
    namespace tp = structural::truss::problem;
    py::module_ t = m.def_submodule("truss");
    const py::dtype dtype =
        define_tables<tp::Values>(t, tp::NAMES, tp::LOWER, tp::UPPER, tp::START, tp::CONSTRAINT_NAMES, true);
    const py::dtype derivatives = derivatives_dtype<tp::Derivatives>();
    t.attr("DERIVATIVES_DTYPE") = derivatives;
    t.attr("OBJECTIVE_PATTERN") = pattern(tp::OBJECTIVE_PATTERN);
    t.attr("CONSTRAINT_PATTERN") = pattern(tp::CONSTRAINT_PATTERN);
    const tp::Settings defaults;
    const auto check = [](const tp::Settings& s) { return tp::check(s); };
    py::class_<tp::Settings>(t, "Settings", "The fixed values, box, bounds and margins of a truss problem.")
        .def(py::init([check](float panel_length, float height, const py::array& loads, double min_length,
                              double max_length, double height_margin, double step_margin,
                              double clearance_margin, double shape_margin, const py::array& lower,
                              const py::array& upper) {
               tp::Settings s;
               s.panel_length = panel_length;
               s.height = height;
               std::array<double, structural::truss::LOADS> l;
               vectors(loads, 1, l);
               for (int k = 0; k < structural::truss::LOADS; ++k) s.loads[k] = static_cast<float>(l[k]);
               s.min_length = min_length;
               s.max_length = max_length;
               s.height_margin = height_margin;
               s.step_margin = step_margin;
               s.clearance_margin = clearance_margin;
               s.shape_margin = shape_margin;
               set_box(s.lower, s.upper, lower, upper);
               return checked(s, check);
             }),
             py::arg("panel_length"), py::arg("height"), py::arg("loads"), py::arg("min_length"),
             py::arg("max_length"), py::arg("height_margin"), py::arg("step_margin"),
             py::arg("clearance_margin"), py::arg("shape_margin"), py::arg("lower"), py::arg("upper"),
             "The settings, checked: ValueError naming what is wrong.")
        // Methods, so that the package calls them bound, without a frame of
        // its own on the lean path.
        .def(
            "evaluate",
            [dtype](const tp::Settings& settings, const py::array& x, py::array values, unsigned threads) {
              evaluate_vectors<tp::Values, tp::VARIABLES>(
                  x, values, dtype, threads, structural::truss::DESIGNS_PER_THREAD, true,
                  [&](std::span<const double, tp::VARIABLES> v) { return tp::evaluate(settings, v); },
                  [&](std::span<const double> v, std::span<tp::Values> out, unsigned t) {
                    tp::evaluate(settings, v, out, t);
                  });
            },
            py::arg("x"), py::arg("values"), py::arg("threads"),
            "Evaluates the vectors of the C-contiguous float64 array x (12 values each)\n"
            "under these settings into the records of VALUES_DTYPE `values`, one per vector;\n"
            "OverflowError when a finite value is beyond single precision.")
        .def(
            "evaluate_one",
            [dtype](const tp::Settings& settings, const py::array& x) {
              return evaluate_one<tp::Values, tp::VARIABLES>(
                  x, dtype, true, [&](std::span<const double, tp::VARIABLES> v) { return tp::evaluate(settings, v); });
            },
            py::arg("x"), "One vector of 12 float64 values into a new 0-d record of VALUES_DTYPE.")
        .def(
            "derivatives",
            [derivatives](const tp::Settings& settings, const py::array& x, py::array values, unsigned threads) {
              evaluate_vectors<tp::Derivatives, tp::VARIABLES>(
                  x, values, derivatives, threads, structural::truss::DERIVATIVES_PER_THREAD, false,
                  [&](std::span<const double, tp::VARIABLES> v) { return tp::derivatives(settings, v); },
                  [&](std::span<const double> v, std::span<tp::Derivatives> out, unsigned t) {
                    tp::derivatives(settings, v, out, t);
                  });
            },
            py::arg("x"), py::arg("values"), py::arg("threads"),
            "The derivatives of the vectors of x into the records of DERIVATIVES_DTYPE `values`.")
        .def(
            "derivatives_one",
            [derivatives](const tp::Settings& settings, const py::array& x) {
              return evaluate_one<tp::Derivatives, tp::VARIABLES>(
                  x, derivatives, false,
                  [&](std::span<const double, tp::VARIABLES> v) { return tp::derivatives(settings, v); });
            },
            py::arg("x"), "The derivatives of one vector into a new 0-d record of DERIVATIVES_DTYPE.");
    t.attr("DEFAULT_MARGINS") = py::make_tuple(defaults.height_margin, defaults.step_margin,
                                               defaults.clearance_margin, defaults.shape_margin);
    t.attr("DEFAULT_MIN_LENGTH") = defaults.min_length;
    std::array<double, structural::truss::LOADS> loads;
    for (int k = 0; k < structural::truss::LOADS; ++k) loads[k] = defaults.loads[k];
    t.attr("DEFAULT_LOADS") = doubles(loads);
  }
}
