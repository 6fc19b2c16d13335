// structural._models: the two models' derivatives over NumPy arrays.
//
// The members of a batch of designs arrive as C-contiguous double-precision
// arrays, each of one design's shape (shared by the batch) or of one row per
// design before it; they are laid out as the library's DesignD structs, and
// the library's batch form writes its Derivatives structs straight into a
// NumPy array of records whose layout (DERIVATIVES_FIELDS) the package turns
// into a structured dtype. The interpreter lock is released meanwhile.
#include "derivatives.hpp"

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include <structural/beam.hpp>
#include <structural/truss.hpp>

namespace py = pybind11;

namespace {

static_assert(sizeof(double) == 8);

// One member of a batch: `values` doubles per design, shared or one row each.
class Rows {
 public:
  Rows(const py::array_t<double, py::array::c_style>& a, const char* name, py::ssize_t designs, std::size_t values)
      : data_(a.data()) {
    const auto size = static_cast<std::size_t>(a.size());
    if (size == values) {
      step_ = 0;
    } else if (a.ndim() > 0 && a.shape(0) == designs && size == values * static_cast<std::size_t>(designs)) {
      step_ = values;
    } else {
      throw py::value_error(std::string(name) + ": " + std::to_string(size) + " values for " +
                            std::to_string(designs) + " designs of " + std::to_string(values));
    }
  }
  double operator()(py::ssize_t design, std::size_t value) const {
    return data_[static_cast<std::size_t>(design) * step_ + value];
  }

 private:
  const double* data_;
  std::size_t step_ = 0;
};

struct Field {
  const char* name;
  std::size_t offset;
  std::vector<py::ssize_t> shape;  // empty for a scalar member
  const char* format = "f8";       // NumPy type code of one element
};

// The layout of a Derivatives struct, for the package's structured dtype:
// [(name, offset, shape, format)].
py::list layout(std::initializer_list<Field> fields) {
  py::list list;
  for (const Field& f : fields) {
    py::tuple shape(f.shape.size());
    for (std::size_t i = 0; i < f.shape.size(); ++i) shape[i] = f.shape[i];
    list.append(py::make_tuple(f.name, f.offset, shape, f.format));
  }
  return list;
}

// `results` as the records the library writes: one-dimensional, C-contiguous,
// aligned and writeable, of the struct's size.
template <class Result>
Result* records(py::array& results) {
  if (results.ndim() != 1 || results.itemsize() != static_cast<py::ssize_t>(sizeof(Result)))
    throw py::type_error("results must be a one-dimensional array of DERIVATIVES_DTYPE");
  if (!(results.flags() & py::array::c_style) ||
      reinterpret_cast<std::uintptr_t>(results.data()) % alignof(Result) != 0 || !results.writeable())
    throw py::value_error("results must be contiguous, aligned and writeable");
  return static_cast<Result*>(results.mutable_data());
}

template <class Design, class Result, class Fill>
void run(void (*derivatives)(std::span<const Design>, std::span<Result>, unsigned), py::array& results,
         unsigned threads, Fill fill) {
  Result* out = records<Result>(results);
  const auto n = static_cast<std::size_t>(results.shape(0));
  py::gil_scoped_release unlocked;
  std::vector<Design> designs(n);
  for (std::size_t i = 0; i < n; ++i) fill(designs[i], static_cast<py::ssize_t>(i));
  derivatives(designs, std::span<Result>(out, n), threads);
}

using Doubles = py::array_t<double, py::array::c_style>;

}  // namespace

void define_derivatives(py::module_& beam_module, py::module_& truss_module) {
  {
    namespace beam = structural::beam;
    using D = beam::Derivatives;
    beam_module.attr("DESIGN_VALUES") = beam::DESIGN_VALUES;
    beam_module.attr("DERIVATIVES_SIZE") = sizeof(D);
    beam_module.attr("DERIVATIVES_FIELDS") = layout({
        {"volume", offsetof(D, volume), {}},
        {"constraints", offsetof(D, constraints), {beam::CONSTRAINTS}},
        {"d_volume", offsetof(D, d_volume), {beam::DESIGN_VALUES}},
        {"d_constraints", offsetof(D, d_constraints), {beam::CONSTRAINTS, beam::DESIGN_VALUES}},
    });
    beam_module.def(
        "derivatives",
        [](const Doubles& heights, const Doubles& widths, py::array results, unsigned threads) {
          const py::ssize_t n = results.shape(0);
          const Rows h(heights, "heights", n, beam::SEGMENTS);
          const Rows w(widths, "widths", n, beam::SEGMENTS);
          run<beam::DesignD, D>(beam::derivatives, results, threads, [&](beam::DesignD& d, py::ssize_t i) {
            for (std::size_t k = 0; k < beam::SEGMENTS; ++k) {
              d.heights[k] = h(i, k);
              d.widths[k] = w(i, k);
            }
          });
        },
        py::arg("heights"), py::arg("widths"), py::arg("results"), py::arg("threads"),
        "The double-precision values and derivatives of the n designs of float64\n"
        "heights and widths, each C-contiguous of shape (n, 5) or (5,) for all, into\n"
        "the n records of `results`, on `threads` threads (0: one per core).");
  }
  {
    namespace truss = structural::truss;
    using D = truss::Derivatives;
    constexpr py::ssize_t bars = truss::BARS_COUNT, values = truss::DESIGN_VALUES;
    truss_module.attr("DESIGN_VALUES") = truss::DESIGN_VALUES;
    truss_module.attr("DERIVATIVES_SIZE") = sizeof(D);
    truss_module.attr("DERIVATIVES_FIELDS") = layout({
        {"weight", offsetof(D, weight), {}},
        {"angles", offsetof(D, angles), {truss::ANGLES_COUNT}},
        {"min_length", offsetof(D, min_length), {}},
        {"max_length", offsetof(D, max_length), {}},
        {"forces", offsetof(D, forces), {bars}},
        {"radii", offsetof(D, radii), {bars}},
        {"lengths", offsetof(D, lengths), {bars}},
        {"guards", offsetof(D, guards), {}, "u4"},
        {"d_weight", offsetof(D, d_weight), {values}},
        {"d_angles", offsetof(D, d_angles), {truss::ANGLES_COUNT, values}},
        {"d_min_length", offsetof(D, d_min_length), {values}},
        {"d_max_length", offsetof(D, d_max_length), {values}},
        {"d_forces", offsetof(D, d_forces), {bars, values}},
        {"d_radii", offsetof(D, d_radii), {bars, values}},
        {"d_lengths", offsetof(D, d_lengths), {bars, values}},
    });
    truss_module.def(
        "derivatives",
        [](const Doubles& nodes, const Doubles& panel_length, const Doubles& height, const Doubles& loads,
           py::array results, unsigned threads) {
          const py::ssize_t n = results.shape(0);
          const Rows xy(nodes, "nodes", n, 2 * truss::DESIGN_NODES_COUNT);
          const Rows l(panel_length, "panel_length", n, 1);
          const Rows h(height, "height", n, 1);
          const Rows p(loads, "loads", n, truss::LOADS);
          run<truss::DesignD, D>(truss::derivatives, results, threads, [&](truss::DesignD& d, py::ssize_t i) {
            for (std::size_t k = 0; k < truss::DESIGN_NODES_COUNT; ++k) d.nodes[k] = {xy(i, 2 * k), xy(i, 2 * k + 1)};
            d.panel_length = l(i, 0);
            d.height = h(i, 0);
            for (std::size_t m = 0; m < truss::LOADS; ++m) d.loads[m] = p(i, m);
          });
        },
        py::arg("nodes"), py::arg("panel_length"), py::arg("height"), py::arg("loads"), py::arg("results"),
        py::arg("threads"),
        "The double-precision values and derivatives of n designs into the n records\n"
        "of `results`, on `threads` threads (0: one per core). The members are\n"
        "C-contiguous float64 arrays of one row per design, or of one design's shape\n"
        "for all: nodes (n, 6, 2), panel_length and height (n,), loads (n, 7).");
  }
}
