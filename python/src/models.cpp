// structural._models: the two models' batch forms over NumPy arrays.
//
// A thin layer and nothing more: the members of a batch of designs arrive as
// single-precision arrays of one row per design, or one value for all, read
// in place whatever their strides, are laid out as the library's Design
// structs, and the library's batch form writes its Result structs straight
// into a NumPy array whose structured dtype has their layout; the
// interpreter lock is released meanwhile. Every number is computed by the library; the package's Python
// modules shape and convert the arrays and check the arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <structural/beam.hpp>
#include <structural/truss.hpp>

#include "derivatives.hpp"

namespace py = pybind11;

// The problem objects' entry points (problems.cpp).
void define_problems(py::module_ m);

namespace {

// The dtypes below describe the structs as NumPy sees memory; that only holds
// for IEEE single-precision floats and padding-free arrays of them.
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);
static_assert(sizeof(structural::truss::Point) == 2 * sizeof(float));
static_assert(offsetof(structural::truss::Point, y) == sizeof(float));
static_assert(sizeof(structural::truss::BarKind) == 1);

template <class T>
constexpr bool plain_record = std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>;
static_assert(plain_record<structural::beam::Design> && plain_record<structural::beam::Result>);
static_assert(plain_record<structural::truss::Design> && plain_record<structural::truss::Result>);

struct Field {
  const char* name;
  std::size_t offset;
  const char* format;  // NumPy type code of one element
  std::vector<py::ssize_t> shape;  // empty for a scalar member
};

// A structured dtype with the members at the struct's offsets and the
// struct's size, so that an array of it is an array of the struct.
py::dtype record_dtype(const std::vector<Field>& fields, std::size_t itemsize) {
  py::list names, formats, offsets;
  for (const Field& f : fields) {
    names.append(f.name);
    if (f.shape.empty()) {
      formats.append(f.format);
    } else {
      py::tuple shape(f.shape.size());
      for (std::size_t i = 0; i < f.shape.size(); ++i) shape[i] = f.shape[i];
      formats.append(py::make_tuple(f.format, shape));
    }
    offsets.append(f.offset);
  }
  py::dict layout;
  layout["names"] = names;
  layout["formats"] = formats;
  layout["offsets"] = offsets;
  layout["itemsize"] = itemsize;
  return py::dtype::from_args(layout);
}

// Checks that `results` is a one-dimensional, C-contiguous, aligned and
// writeable array of `dtype`, the library's Result struct, and returns it.
template <class Result>
Result* result_records(py::array& results, const py::dtype& dtype) {
  if (!results.dtype().is(dtype) && !results.dtype().equal(dtype))
    throw py::type_error("results must be an array of the record dtype RESULT_DTYPE");
  if (results.ndim() != 1) throw py::value_error("results must be one-dimensional");
  if (!(results.flags() & py::array::c_style) ||
      reinterpret_cast<std::uintptr_t>(results.data()) % alignof(Result) != 0)
    throw py::value_error("results must be contiguous and aligned");
  if (!results.writeable()) throw py::value_error("results must be writeable");
  return static_cast<Result*>(results.mutable_data());
}

// A shape as Python writes it: (), (5,), (3, 7).
std::string shape_text(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (std::size_t d = 0; d < shape.size(); ++d) text += (d ? ", " : "") + std::to_string(shape[d]);
  return text + (shape.size() == 1 ? ",)" : ")");
}

// One member of a batch of designs, read in place: a single-precision array
// (the package converts; nothing is converted here) of the member's shape for
// one design, shared by all designs of the batch, or of one row per design
// before it; any strides.
class Member {
 public:
  static constexpr std::size_t MAX_VALUES = 12;

  Member(const py::array& a, const char* name, py::ssize_t designs,
         std::initializer_list<py::ssize_t> shape)
      : data_(static_cast<const char*>(a.data())) {
    static const py::dtype single = py::dtype::of<float>();
    if (!a.dtype().is(single) && !a.dtype().equal(single))
      throw py::type_error(std::string(name) + " must be an array of float32");
    const auto core = static_cast<py::ssize_t>(shape.size());
    const py::ssize_t batch = a.ndim() - core;
    bool fits = batch == 0 || (batch == 1 && a.shape(0) == designs);
    for (py::ssize_t d = 0; fits && d < core; ++d) fits = a.shape(batch + d) == shape.begin()[d];
    if (!fits) {
      std::vector<py::ssize_t> rows{designs};
      rows.insert(rows.end(), shape.begin(), shape.end());
      throw py::value_error(std::string(name) + " must have shape " + shape_text(rows) + " or " +
                            shape_text(std::vector<py::ssize_t>(shape)));
    }
    step_ = batch ? a.strides(0) : 0;
    // The byte offsets of the member's values within a design, in C order
    // (the last index varies fastest).
    std::size_t count = 1;
    for (py::ssize_t n : shape) count *= static_cast<std::size_t>(n);
    if (count > MAX_VALUES) throw std::logic_error("structural._models: a member too large");
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t rest = k;
      py::ssize_t offset = 0;
      for (py::ssize_t d = core - 1; d >= 0; --d) {
        const auto n = static_cast<std::size_t>(shape.begin()[d]);
        offset += static_cast<py::ssize_t>(rest % n) * a.strides(batch + d);
        rest /= n;
      }
      offsets_[k] = offset;
    }
  }

  // Value `value` (C order) of design `design`.
  float operator()(py::ssize_t design, std::size_t value) const {
    float v;
    std::memcpy(&v, data_ + design * step_ + offsets_[value], sizeof v);  // may be unaligned
    return v;
  }

 private:
  const char* data_;
  py::ssize_t step_ = 0;
  std::array<py::ssize_t, MAX_VALUES> offsets_{};
};

// Lays the members out as the library's Design structs and evaluates them
// into `results` with the library's batch form. The interpreter lock is
// released meanwhile, so other Python threads run.
template <class Design, class Result, class Fill>
void evaluate_batch(void (*evaluate)(std::span<const Design>, std::span<Result>, unsigned),
                    Result* results, py::ssize_t count, unsigned threads, Fill fill) {
  py::gil_scoped_release unlocked;
  std::vector<Design> designs(static_cast<std::size_t>(count));
  for (py::ssize_t i = 0; i < count; ++i) fill(designs[static_cast<std::size_t>(i)], i);
  evaluate(designs, std::span<Result>(results, designs.size()), threads);
}

template <std::size_t N>
py::tuple tuple_of(const std::array<int, N>& a) {
  py::tuple t(N);
  for (std::size_t i = 0; i < N; ++i) t[i] = a[i];
  return t;
}

void define_beam(py::module_& m) {
  namespace beam = structural::beam;
  m.doc() = "The stepped cantilever beam of stepspan.";
  m.attr("SEGMENTS") = beam::SEGMENTS;
  m.attr("CONSTRAINTS") = beam::CONSTRAINTS;
  m.attr("SEGMENT_LENGTH") = beam::SEGMENT_LENGTH;
  m.attr("TIP_LOAD") = beam::TIP_LOAD;
  m.attr("MODULUS") = beam::MODULUS;
  m.attr("ALLOWABLE_STRESS") = beam::ALLOWABLE_STRESS;
  m.attr("ALLOWABLE_DEFLECTION") = beam::ALLOWABLE_DEFLECTION;

  const py::dtype design = record_dtype(
      {
          {"heights", offsetof(beam::Design, heights), "f4", {beam::SEGMENTS}},
          {"widths", offsetof(beam::Design, widths), "f4", {beam::SEGMENTS}},
      },
      sizeof(beam::Design));
  const py::dtype result = record_dtype(
      {
          {"volume", offsetof(beam::Result, volume), "f4", {}},
          {"constraints", offsetof(beam::Result, constraints), "f4", {beam::CONSTRAINTS}},
      },
      sizeof(beam::Result));
  m.attr("DESIGN_DTYPE") = design;
  m.attr("RESULT_DTYPE") = result;
  m.def(
      "evaluate",
      [result](const py::array& heights, const py::array& widths, py::array results,
               unsigned threads) {
        beam::Result* out = result_records<beam::Result>(results, result);
        const py::ssize_t n = results.shape(0);
        const Member h(heights, "heights", n, {beam::SEGMENTS});
        const Member w(widths, "widths", n, {beam::SEGMENTS});
        evaluate_batch<beam::Design>(beam::evaluate, out, n, threads, [&](beam::Design& d, py::ssize_t i) {
          for (std::size_t k = 0; k < beam::SEGMENTS; ++k) {
            d.heights[k] = h(i, k);
            d.widths[k] = w(i, k);
          }
        });
      },
      py::arg("heights"), py::arg("widths"), py::arg("results"), py::arg("threads"),
      "Evaluates the n designs of float32 heights and widths, each of shape (n, 5)\n"
      "or (5,) for all, into the n records of RESULT_DTYPE `results`, on `threads`\n"
      "threads (0: one per core).");
}

void define_truss(py::module_& m) {
  namespace truss = structural::truss;
  m.doc() = "The planar cantilever truss of latticemass.";
  m.attr("NODES") = truss::NODES;
  m.attr("BARS_COUNT") = truss::BARS_COUNT;
  m.attr("DESIGN_NODES_COUNT") = truss::DESIGN_NODES_COUNT;
  m.attr("LOADS") = truss::LOADS;
  m.attr("ANGLES_COUNT") = truss::ANGLES_COUNT;
  m.attr("OUTLINE_POINTS") = truss::OUTLINE_POINTS;

  py::tuple bars(truss::BARS_COUNT);
  for (int i = 0; i < truss::BARS_COUNT; ++i) bars[i] = tuple_of(truss::BARS[i]);
  m.attr("BARS") = bars;
  m.attr("DESIGN_NODES") = tuple_of(truss::DESIGN_NODES);
  m.attr("LOADED_NODES") = tuple_of(truss::LOADED_NODES);
  m.attr("PINNED_NODE") = truss::PINNED_NODE;
  m.attr("ROLLER_NODE") = truss::ROLLER_NODE;
  m.attr("SUPPORTS") = tuple_of(truss::SUPPORTS);
  m.attr("ANGLE_BARS") = tuple_of(truss::ANGLE_BARS);

  m.attr("ALLOWABLE_STRESS") = truss::ALLOWABLE_STRESS;
  m.attr("MODULUS") = truss::MODULUS;
  m.attr("DENSITY") = truss::DENSITY;
  m.attr("TUBE_WALL") = truss::TUBE_WALL;
  m.attr("MIN_RADIUS_FRACTION") = truss::MIN_RADIUS_FRACTION;

  // The guard flags in the order of the header, for the package's IntFlag.
  const std::pair<const char*, std::uint32_t> guards[] = {
      {"tip_on_chord", truss::tip_on_chord},   {"lever_floor", truss::lever_floor},
      {"area_floor", truss::area_floor},       {"length_floor", truss::length_floor},
      {"vertical_angle", truss::vertical_angle}, {"tube_unsettled", truss::tube_unsettled},
  };
  std::uint32_t all = 0;
  py::list guard_list;
  for (const auto& [name, flag] : guards) {
    guard_list.append(py::make_tuple(name, flag));
    all |= flag;
  }
  if (all != truss::ALL_GUARDS)
    throw std::logic_error("structural._models: the guard table misses a flag of the library");
  m.attr("GUARDS") = guard_list;
  m.attr("ALL_GUARDS") = truss::ALL_GUARDS;
  py::list kinds;
  kinds.append(py::make_tuple("rod", static_cast<int>(truss::BarKind::rod)));
  kinds.append(py::make_tuple("tube", static_cast<int>(truss::BarKind::tube)));
  m.attr("BAR_KINDS") = kinds;

  const py::dtype design = record_dtype(
      {
          {"nodes", offsetof(truss::Design, nodes), "f4", {truss::DESIGN_NODES_COUNT, 2}},
          {"panel_length", offsetof(truss::Design, panel_length), "f4", {}},
          {"height", offsetof(truss::Design, height), "f4", {}},
          {"loads", offsetof(truss::Design, loads), "f4", {truss::LOADS}},
      },
      sizeof(truss::Design));
  const py::dtype result = record_dtype(
      {
          {"weight", offsetof(truss::Result, weight), "f4", {}},
          {"angles", offsetof(truss::Result, angles), "f4", {truss::ANGLES_COUNT}},
          {"min_length", offsetof(truss::Result, min_length), "f4", {}},
          {"max_length", offsetof(truss::Result, max_length), "f4", {}},
          {"forces", offsetof(truss::Result, forces), "f4", {truss::BARS_COUNT}},
          {"radii", offsetof(truss::Result, radii), "f4", {truss::BARS_COUNT}},
          {"lengths", offsetof(truss::Result, lengths), "f4", {truss::BARS_COUNT}},
          {"node_positions", offsetof(truss::Result, node_positions), "f4", {truss::NODES, 2}},
          {"outline", offsetof(truss::Result, outline), "f4", {truss::OUTLINE_POINTS, 2}},
          {"guards", offsetof(truss::Result, guards), "u4", {}},
          {"kinds", offsetof(truss::Result, kinds), "u1", {truss::BARS_COUNT}},
          {"reference_radius", offsetof(truss::Result, reference_radius), "f4", {}},
          {"inner_radii", offsetof(truss::Result, inner_radii), "f4", {truss::BARS_COUNT}},
          {"bar_weights", offsetof(truss::Result, bar_weights), "f4", {truss::BARS_COUNT}},
          {"equilibrium_residual", offsetof(truss::Result, equilibrium_residual), "f4", {}},
          {"sound", offsetof(truss::Result, sound), "?", {}},
      },
      sizeof(truss::Result));
  m.attr("DESIGN_DTYPE") = design;
  m.attr("RESULT_DTYPE") = result;
  m.def(
      "evaluate",
      [result](const py::array& nodes, const py::array& panel_length, const py::array& height,
               const py::array& loads, py::array results, unsigned threads) {
        truss::Result* out = result_records<truss::Result>(results, result);
        const py::ssize_t n = results.shape(0);
        const Member xy(nodes, "nodes", n, {truss::DESIGN_NODES_COUNT, 2});
        const Member l(panel_length, "panel_length", n, {});
        const Member h(height, "height", n, {});
        const Member p(loads, "loads", n, {truss::LOADS});
        evaluate_batch<truss::Design>(truss::evaluate, out, n, threads, [&](truss::Design& d, py::ssize_t i) {
          for (std::size_t k = 0; k < truss::DESIGN_NODES_COUNT; ++k) d.nodes[k] = {xy(i, 2 * k), xy(i, 2 * k + 1)};
          d.panel_length = l(i, 0);
          d.height = h(i, 0);
          for (std::size_t m = 0; m < truss::LOADS; ++m) d.loads[m] = p(i, m);
        });
      },
      py::arg("nodes"), py::arg("panel_length"), py::arg("height"), py::arg("loads"),
      py::arg("results"), py::arg("threads"),
      "Evaluates n designs into the n records of RESULT_DTYPE `results`, on `threads`\n"
      "threads (0: one per core). The members are float32 arrays of one row per\n"
      "design, or of one design's shape for all: nodes (n, 6, 2), panel_length and\n"
      "height (n,), loads (n, 7).");
}

}  // namespace

PYBIND11_MODULE(_models, m) {
  m.doc() =
      "The library's batch forms of the two models: designs as float32 arrays, one per\n"
      "member, results as NumPy record arrays. Use the package's modules\n"
      "structural.beam and structural.truss.";
  py::module_ beam = m.def_submodule("beam");
  define_beam(beam);
  py::module_ truss = m.def_submodule("truss");
  define_truss(truss);
  define_derivatives(beam, truss);
  define_problems(m.def_submodule("problems"));
}
