// structural._models: the two models' batch forms over NumPy arrays.
//
// A thin layer and nothing more: the members of a batch of designs arrive as
// single-precision arrays of one row per design, or one value for all, read
// in place whatever their strides, are laid out as the library's Design
// structs, and the library's batch form writes its Result structs straight
// into a NumPy array whose structured dtype has their layout; the interpreter
// lock is released meanwhile, and taken back between slices of a long batch
// to let Ctrl-C stop it. Every number is computed by the library; the
// package's Python modules shape and convert the arrays and check the
// arguments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <structural/beam.hpp>
#include <structural/threads.hpp>
#include <structural/truss.hpp>

#include "arrays.hpp"
#include "members.hpp"
#include "derivatives.hpp"

namespace py = pybind11;
using structural::python::export_constants;
using structural::python::Field;
using structural::python::record_dtype;
using structural::python::result_records;
using structural::python::table;

// The problem objects' entry points (problems.cpp).
void define_problems(py::module_ m);
// The programs' input files read by the programs' reading (files.cpp).
void define_files(py::module_ m);

namespace {

// The dtypes below describe the structs as NumPy sees memory; that only holds
// for IEEE single-precision floats and padding-free arrays of them.
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);
// A Point is shown to NumPy as a row of two "f4" values in nodes, node_positions and outline, so
// it must be exactly 8 bytes, with nothing between one point and the next.
static_assert(sizeof(structural::truss::Point) == 2 * sizeof(float));
// With y at byte 4 of 8, x can only fill bytes 0 to 3, which makes column 0 x and column 1 y.
static_assert(offsetof(structural::truss::Point, y) == sizeof(float));
// The kinds field is declared "u1"; a wider enum would make NumPy read the bytes of one kind as
// several bars.
static_assert(sizeof(structural::truss::BarKind) == 1);

// Standard layout is what makes offsetof dependable, and trivial copying is what lets bytes in a
// NumPy buffer serve as the struct without a constructor having run.
template <class T>
constexpr bool plain_record = std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>;
static_assert(plain_record<structural::beam::Design> && plain_record<structural::beam::Result>);
static_assert(plain_record<structural::truss::Design> && plain_record<structural::truss::Result>);

// Builds the dtypes first, since the constants export them and evaluate captures the result one to
// check its output array against.
void define_beam(py::module_& m) {
  namespace beam = structural::beam;
  m.doc() = "The stepped cantilever beam of stepspan.";
  // evaluate takes heights and widths as separate arrays, not records of this dtype. A field view
  // such as designs["heights"] of a DESIGN_DTYPE array still fits, because members are read with
  // any strides.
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
  // py::float_ holds a double, so a single-precision constant reaches Python with its exact binary
  // value, which may print with more digits than its source literal.
  export_constants(m, {
                          {"SEGMENTS", py::int_(beam::SEGMENTS)},
                          {"CONSTRAINTS", py::int_(beam::CONSTRAINTS)},
                          {"SEGMENT_LENGTH", py::float_(beam::SEGMENT_LENGTH)},
                          {"TIP_LOAD", py::float_(beam::TIP_LOAD)},
                          {"MODULUS", py::float_(beam::MODULUS)},
                          {"ALLOWABLE_STRESS", py::float_(beam::ALLOWABLE_STRESS)},
                          {"ALLOWABLE_DEFLECTION", py::float_(beam::ALLOWABLE_DEFLECTION)},
                          {"DESIGN_DTYPE", design},
                          {"RESULT_DTYPE", result},
                          {"DESIGNS_PER_THREAD", py::int_(beam::DESIGNS_PER_THREAD)},
                      });
  // The array parameters accept only NumPy arrays, with no conversion from lists, and `results`
  // passed by value is another reference to the caller's array, so the records are written into
  // the caller's memory.
  m.def(
      "evaluate",
      [result](const py::array& heights, const py::array& widths, py::array results, unsigned threads) {
        beam::Result* out = result_records<beam::Result>(results, result);
        // The batch size comes from results alone; heights and widths must then have n rows, or
        // none for a design shared by all.
        const py::ssize_t n = results.shape(0);
        structural::python::evaluate_batch<beam::Design>(
            beam::evaluate, out, n, threads, beam::DESIGNS_PER_THREAD,
            structural::python::BeamMembers<float>(heights, widths, n));
      },
      py::arg("heights"), py::arg("widths"), py::arg("results"), py::arg("threads"),
      "Evaluates the n designs of float32 heights and widths, each of shape (n, 5)\n"
      "or (5,) for all, into the n records of RESULT_DTYPE `results`, on `threads`\n"
      "threads (0: one per core). structural.beam.evaluate checks the arguments.");
}

// The truss node at each point of the plot path, found from the library's
// own outline and node positions for the example design (whose 15 nodes all
// stand apart): outline point k is node n mirrored about the straight chord.
std::array<int, structural::truss::OUTLINE_POINTS> outline_nodes() {
  namespace truss = structural::truss;
  // Only the nodes are set below; the other members keep what this initialization gives them.
  truss::Design d{};
  // The y factors rise by 0.12 from 0.30 to 0.90 as x falls from 6.5 to 1.5, so no two design
  // nodes share a position.
  d.nodes = {{{6.5f, 0.30f}, {5.5f, 0.42f}, {4.5f, 0.54f}, {3.5f, 0.66f}, {2.5f, 0.78f}, {1.5f, 0.90f}}};
  const truss::Result r = truss::evaluate(d);
  // Zero means "no node yet" throughout the search, which is why node numbers are stored from 1.
  std::array<int, truss::OUTLINE_POINTS> nodes{};
  for (int k = 0; k < truss::OUTLINE_POINTS; ++k) {
    for (int n = 0; n < truss::NODES; ++n) {
      // Exact comparison of floats is meant here: it holds only if the library copies the
      // coordinates to the outline and flips the sign of y, with no rounding between. A node at y
      // = 2.5 matches an outline point at y = -2.5, and a node at y = 0 matches too, since 0
      // equals -0.
      if (r.outline[k].x == r.node_positions[n].x && r.outline[k].y == -r.node_positions[n].y) {
        // The scan goes on after a match so that a second node at the same point is caught instead
        // of silently replacing the first. The exception, like the one below, makes the import of
        // the module fail.
        if (nodes[k] != 0) throw std::logic_error("structural._models: two nodes at one outline point");
        // Index n = 0 is stored as 1, leaving 0 free to mark a point without a match.
        nodes[k] = n + 1;
      }
    }
    if (nodes[k] == 0) throw std::logic_error("structural._models: an outline point at no node");
  }
  return nodes;
}

// Besides dtypes, constants and evaluate, this publishes the names of the guard flags and bar
// kinds, and cross-checks the guard table against the library while the module is being imported.
void define_truss(py::module_& m) {
  namespace truss = structural::truss;
  m.doc() = "The planar cantilever truss of latticemass.";

  // The guard flags in the order of the header, for the package's IntFlag.
  const std::pair<const char*, std::uint32_t> guards[] = {
      {"tip_on_chord", truss::tip_on_chord},     {"lever_floor", truss::lever_floor},
      {"area_floor", truss::area_floor},         {"length_floor", truss::length_floor},
      {"vertical_angle", truss::vertical_angle}, {"tube_unsettled", truss::tube_unsettled},
  };
  // Collects the union of the listed flags for the check after the loop.
  std::uint32_t all = 0;
  py::list guard_list;
  for (const auto& [name, flag] : guards) {
    guard_list.append(py::make_tuple(name, flag));
    all |= flag;
  }
  // If the library gained a flag of value 8 while the table still listed 1, 2 and 4, the union
  // would be 7 against 15 and the import would fail. A new guard therefore has to be added to the
  // table above as well.
  if (all != truss::ALL_GUARDS)
    throw std::logic_error("structural._models: the guard table misses a flag of the library");
  // GUARDS, ALL_GUARDS and BAR_KINDS are set directly, not through export_constants, so they are
  // not in `__all__` and a star import does not bring them in.
  m.attr("GUARDS") = guard_list;
  m.attr("ALL_GUARDS") = truss::ALL_GUARDS;
  // The numbers paired with the names are the byte values found in the kinds field of a result.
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
  // kinds and sound have one-byte elements among four-byte ones, so the struct can contain gaps;
  // the explicit offsets and item size keep every field in place. guards is unsigned, to be tested
  // against the flags in GUARDS.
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
  // The tables are copied into read-only int32 arrays, so Python code cannot alter them through
  // the module. outline_nodes() runs a full evaluation here, once per import.
  export_constants(m, {
                          {"NODES", py::int_(truss::NODES)},
                          {"BARS_COUNT", py::int_(truss::BARS_COUNT)},
                          {"DESIGN_NODES_COUNT", py::int_(truss::DESIGN_NODES_COUNT)},
                          {"LOADS", py::int_(truss::LOADS)},
                          {"ANGLES_COUNT", py::int_(truss::ANGLES_COUNT)},
                          {"OUTLINE_POINTS", py::int_(truss::OUTLINE_POINTS)},
                          {"BARS", table(truss::BARS)},
                          {"DESIGN_NODES", table(truss::DESIGN_NODES)},
                          {"LOADED_NODES", table(truss::LOADED_NODES)},
                          {"PINNED_NODE", py::int_(truss::PINNED_NODE)},
                          {"ROLLER_NODE", py::int_(truss::ROLLER_NODE)},
                          {"SUPPORTS", table(truss::SUPPORTS)},
                          {"ANGLE_BARS", table(truss::ANGLE_BARS)},
                          {"OUTLINE_NODES", table(outline_nodes())},
                          {"ALLOWABLE_STRESS", py::float_(truss::ALLOWABLE_STRESS)},
                          {"MODULUS", py::float_(truss::MODULUS)},
                          {"DENSITY", py::float_(truss::DENSITY)},
                          {"TUBE_WALL", py::float_(truss::TUBE_WALL)},
                          {"MIN_RADIUS_FRACTION", py::float_(truss::MIN_RADIUS_FRACTION)},
                          {"SOUND_RESIDUAL", py::float_(truss::SOUND_RESIDUAL)},
                          {"DESIGN_DTYPE", design},
                          {"RESULT_DTYPE", result},
                          {"DESIGNS_PER_THREAD", py::int_(truss::DESIGNS_PER_THREAD)},
                      });
  // panel_length and height have no axis of their own: an array of shape (n,) gives one value per
  // design, and a zero-dimensional array gives one value for all.
  m.def(
      "evaluate",
      [result](const py::array& nodes, const py::array& panel_length, const py::array& height,
               const py::array& loads, py::array results, unsigned threads) {
        truss::Result* out = result_records<truss::Result>(results, result);
        const py::ssize_t n = results.shape(0);
        // truss::evaluate also has the single-design form used by outline_nodes; the function
        // pointer type that evaluate_batch expects selects the batch form over spans.
        structural::python::evaluate_batch<truss::Design>(
            truss::evaluate, out, n, threads, truss::DESIGNS_PER_THREAD,
            structural::python::TrussMembers<float>(nodes, panel_length, height, loads, n));
      },
      py::arg("nodes"), py::arg("panel_length"), py::arg("height"), py::arg("loads"), py::arg("results"),
      py::arg("threads"),
      "Evaluates n designs into the n records of RESULT_DTYPE `results`, on `threads`\n"
      "threads (0: one per core). The members are float32 arrays of one row per\n"
      "design, or of one design's shape for all: nodes (n, 6, 2), panel_length and\n"
      "height (n,), loads (n, 7). structural.truss.evaluate checks the arguments.");
}

}  // namespace

// An exception from any of the steps below ends the import with an error, so a module that loads
// has passed the guard and outline checks.
PYBIND11_MODULE(_models, m) {
  m.doc() =
      "The library's batch forms of the two models: designs as float32 arrays, one per\n"
      "member, results as NumPy record arrays. Use the package's modules\n"
      "structural.beam and structural.truss.";
  py::module_ beam = m.def_submodule("beam");
  define_beam(beam);
  py::module_ truss = m.def_submodule("truss");
  define_truss(truss);
  // Runs after both submodules are filled, so its names follow theirs in each `__all__`.
  define_derivatives(beam, truss);
  // The parent module holds a reference to each submodule, so these temporary handles may go once
  // the functions have filled them.
  define_problems(m.def_submodule("problems"));
  define_files(m.def_submodule("files"));
  // evaluate_batch calls the same function to size its first slice when threads is 0.
  m.def("cores", &structural::cores,
        "The cores this process may run on (its affinity mask on Linux): the thread\n"
        "count that threads=0 asks the library for.");
}
