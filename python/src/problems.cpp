// structural._models.problems: the problem objects' evaluations over NumPy
// arrays of flat double-precision vectors.
//
// One entry point per model takes a C-contiguous float64 array of n vectors
// and a C-contiguous array of n records of the library's problem Values
// struct, which it fills: for one vector the library's single form, without
// the batch's thread hand-over, so that a call from Python costs little more
// than the model; for more the batch form, in slices with the interpreter
// lock released and signals checked between. The package's structural.beam
// and structural.truss Problem check the arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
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

// evaluate(x, values, threads) of a problem: one vector through the
// library's single form, more through its batch form, slice by slice
// without the interpreter lock (a first slice of `per_thread` vectors a
// thread). `single(x)` and `batch(x, values, threads)` call it.
template <class Values, std::size_t N, class Single, class Batch>
void evaluate_vectors(const py::array& x, py::array& values, const py::dtype& dtype, unsigned threads,
                      std::size_t per_thread, Single single, Batch batch) {
  const std::span<Values> out = records<Values>(values, dtype);
  std::array<double, N> one;
  const std::span<const double> in = vectors(x, out.size(), one);
  if (out.size() == 1) {
    out[0] = single(in.template first<N>());
    return;
  }
  const std::size_t first = per_thread * (threads ? threads : structural::cores());
  if (!structural::python::run_in_slices(out.size(), first, [&](std::size_t begin, std::size_t end) {
        batch(in.subspan(begin * N, (end - begin) * N), out.subspan(begin, end - begin), threads);
      }))
    throw py::error_already_set();
}

// About a millisecond of one thread's work, the first slice of a batch per
// thread: a beam vector is one beam evaluation, a truss vector one truss
// evaluation and its shape conditions.
constexpr std::size_t BEAM_VECTORS_PER_MILLISECOND = 16384;
constexpr std::size_t TRUSS_VECTORS_PER_MILLISECOND = 512;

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
py::array evaluate_one(const py::array& x, const py::dtype& dtype, Single single) {
  std::array<double, N> one;
  const std::span<const double> in = vectors(x, 1, one);
  py::array values(dtype, std::vector<py::ssize_t>{});
  *static_cast<Values*>(values.mutable_data()) = single(in.template first<N>());
  return values;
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
    b.attr("CONSTRAINT_SCALES") = doubles(bp::CONSTRAINT_SCALES);
    b.def(
        "evaluate",
        [dtype](const py::array& x, py::array values, unsigned threads) {
          evaluate_vectors<bp::Values, bp::VARIABLES>(
              x, values, dtype, threads, BEAM_VECTORS_PER_MILLISECOND,
              [](std::span<const double, bp::VARIABLES> v) { return bp::evaluate(v); },
              [](std::span<const double> v, std::span<bp::Values> out, unsigned t) { bp::evaluate(v, out, t); });
        },
        py::arg("x"), py::arg("values"), py::arg("threads"),
        "Evaluates the vectors of the C-contiguous float64 array x (10 values each)\n"
        "into the records of VALUES_DTYPE `values`, one per vector.");
    b.def(
        "evaluate_one",
        [dtype](const py::array& x) {
          return evaluate_one<bp::Values, bp::VARIABLES>(
              x, dtype, [](std::span<const double, bp::VARIABLES> v) { return bp::evaluate(v); });
        },
        py::arg("x"), "One vector of 10 float64 values into a new 0-d record of VALUES_DTYPE.");
  }
  {
    namespace tp = structural::truss::problem;
    py::module_ t = m.def_submodule("truss");
    const py::dtype dtype =
        define_tables<tp::Values>(t, tp::NAMES, tp::LOWER, tp::UPPER, tp::START, tp::CONSTRAINT_NAMES, true);
    const tp::Settings defaults;
    py::class_<tp::Settings>(t, "Settings", "The fixed values, bounds and margins of a truss problem.")
        .def(py::init([](float panel_length, float height, const py::array& loads, double min_length,
                         double max_length, double height_margin, double step_margin, double clearance_margin,
                         double shape_margin) {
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
               return s;
             }),
             py::arg("panel_length"), py::arg("height"), py::arg("loads"), py::arg("min_length"),
             py::arg("max_length"), py::arg("height_margin"), py::arg("step_margin"),
             py::arg("clearance_margin"), py::arg("shape_margin"))
        // A method, so that the package calls it bound, without a frame of
        // its own on the lean path.
        .def(
            "evaluate",
            [dtype](const tp::Settings& settings, const py::array& x, py::array values, unsigned threads) {
              evaluate_vectors<tp::Values, tp::VARIABLES>(
                  x, values, dtype, threads, TRUSS_VECTORS_PER_MILLISECOND,
                  [&](std::span<const double, tp::VARIABLES> v) { return tp::evaluate(settings, v); },
                  [&](std::span<const double> v, std::span<tp::Values> out, unsigned t) {
                    tp::evaluate(settings, v, out, t);
                  });
            },
            py::arg("x"), py::arg("values"), py::arg("threads"),
            "Evaluates the vectors of the C-contiguous float64 array x (12 values each)\n"
            "under these settings into the records of VALUES_DTYPE `values`, one per vector.")
        .def(
            "evaluate_one",
            [dtype](const tp::Settings& settings, const py::array& x) {
              return evaluate_one<tp::Values, tp::VARIABLES>(
                  x, dtype, [&](std::span<const double, tp::VARIABLES> v) { return tp::evaluate(settings, v); });
            },
            py::arg("x"), "One vector of 12 float64 values into a new 0-d record of VALUES_DTYPE.");
    t.attr("DEFAULT_MARGINS") = py::make_tuple(defaults.height_margin, defaults.step_margin,
                                               defaults.clearance_margin, defaults.shape_margin);
    t.attr("DEFAULT_MIN_LENGTH") = defaults.min_length;
  }
}
