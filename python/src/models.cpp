// structural._models: the two models' batch forms over NumPy arrays.
//
// A thin layer and nothing more: a batch of designs arrives as a
// one-dimensional array whose structured dtype is laid out exactly as the
// library's Design struct, results go into an array laid out as its Result
// struct, and the library's batch form runs on the two buffers with the
// interpreter lock released. Every number is computed by the library; the
// package's Python modules shape the arrays and check the arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <structural/beam.hpp>
#include <structural/truss.hpp>

namespace py = pybind11;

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
  py::dict spec;
  spec["names"] = names;
  spec["formats"] = formats;
  spec["offsets"] = offsets;
  spec["itemsize"] = itemsize;
  return py::dtype::from_args(spec);
}

// Checks that `a` is a one-dimensional, C-contiguous, aligned array of
// `dtype` (and writeable when results are to go into it).
void check_records(const py::array& a, const py::dtype& dtype, const char* dtype_name,
                   std::size_t alignment, const char* name, bool writeable) {
  if (!a.dtype().equal(dtype))
    throw py::type_error(std::string(name) + " must be an array of the record dtype " +
                         dtype_name);
  if (a.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional");
  if (!(a.flags() & py::array::c_style) ||
      reinterpret_cast<std::uintptr_t>(a.data()) % alignment != 0)
    throw py::value_error(std::string(name) + " must be contiguous and aligned");
  if (writeable && !a.writeable()) throw py::value_error(std::string(name) + " must be writeable");
}

// Evaluates designs[i] into results[i] with the library's batch form; the
// interpreter lock is released while the library works, so other Python
// threads run meanwhile.
template <class Design, class Result>
void evaluate_batch(void (*evaluate)(std::span<const Design>, std::span<Result>, unsigned),
                    const py::dtype& design_dtype, const py::dtype& result_dtype,
                    const py::array& designs, py::array results, unsigned threads) {
  check_records(designs, design_dtype, "DESIGN_DTYPE", alignof(Design), "designs", false);
  check_records(results, result_dtype, "RESULT_DTYPE", alignof(Result), "results", true);
  if (designs.shape(0) != results.shape(0))
    throw py::value_error("designs and results must have the same length");
  const std::span<const Design> in(static_cast<const Design*>(designs.data()),
                                   static_cast<std::size_t>(designs.shape(0)));
  const std::span<Result> out(static_cast<Result*>(results.mutable_data()), in.size());
  py::gil_scoped_release unlocked;
  evaluate(in, out, threads);
}

// The module's DESIGN_DTYPE, RESULT_DTYPE and evaluate(designs, results,
// threads) over the library's batch form.
template <class Design, class Result>
void define_evaluate(py::module_& m, void (*evaluate)(std::span<const Design>, std::span<Result>, unsigned),
                     const py::dtype& design, const py::dtype& result) {
  m.attr("DESIGN_DTYPE") = design;
  m.attr("RESULT_DTYPE") = result;
  m.def(
      "evaluate",
      [evaluate, design, result](const py::array& designs, py::array results, unsigned threads) {
        evaluate_batch<Design, Result>(evaluate, design, result, designs, results, threads);
      },
      py::arg("designs"), py::arg("results"), py::arg("threads"),
      "Evaluates a one-dimensional array of DESIGN_DTYPE into one of RESULT_DTYPE\n"
      "on `threads` threads (0: one per core).");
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
  define_evaluate<beam::Design, beam::Result>(m, beam::evaluate, design, result);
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
      },
      sizeof(truss::Result));
  define_evaluate<truss::Design, truss::Result>(m, truss::evaluate, design, result);
}

}  // namespace

PYBIND11_MODULE(_models, m) {
  m.doc() =
      "The library's batch forms of the two models over NumPy record arrays. Use the\n"
      "package's modules structural.beam and structural.truss.";
  py::module_ beam = m.def_submodule("beam");
  define_beam(beam);
  py::module_ truss = m.def_submodule("truss");
  define_truss(truss);
}
