// structural._models: the two models' derivatives over NumPy arrays.
//
// As the evaluations in models.cpp, with double precision kept: the members
// of a batch of designs arrive as float64 arrays of one row per design, or
// one value for all, read in place whatever their strides, are laid out as
// the library's DesignD structs, and the library's batch form writes its
// Derivatives structs straight into a NumPy array of DERIVATIVES_DTYPE, slice
// by slice with the interpreter lock released and signals checked between.
#include "derivatives.hpp"

#include <pybind11/numpy.h>

#include <cstddef>

#include <structural/beam.hpp>
#include <structural/truss.hpp>

#include "arrays.hpp"
#include "members.hpp"

namespace py = pybind11;
using structural::python::evaluate_batch;
using structural::python::export_constants;
using structural::python::record_dtype;
using structural::python::result_records;

// The float64 members and the "f8" codes below both stand for eight-byte values, so a double of
// another size would put the NumPy fields out of step with the structs.
static_assert(sizeof(double) == 8);

// Works on submodules that already exist and adds to them: export_constants appends these names to
// the `__all__` it finds, and each derivatives() is defined beside the module's other functions.
// The two blocks are separate scopes because both use the names D and dtype for different structs.
void define_derivatives(py::module_& beam_module, py::module_& truss_module) {
  {
    namespace beam = structural::beam;
    using D = beam::Derivatives;
    // An empty shape marks a scalar, one extent a vector and two a matrix in C order, so
    // d_constraints has one row per constraint and one column per design value. The offsets come
    // from the compiler, so reordering the struct's members needs no change here, while a new
    // member stays invisible to Python until it is listed.
    const py::dtype dtype = record_dtype(
        {
            {"volume", offsetof(D, volume), "f8", {}},
            {"constraints", offsetof(D, constraints), "f8", {beam::CONSTRAINTS}},
            {"d_volume", offsetof(D, d_volume), "f8", {beam::DESIGN_VALUES}},
            {"d_constraints", offsetof(D, d_constraints), "f8", {beam::CONSTRAINTS, beam::DESIGN_VALUES}},
        },
        sizeof(D));
    export_constants(beam_module, {
                                      {"DESIGN_VALUES", py::int_(beam::DESIGN_VALUES)},
                                      {"DERIVATIVES_DTYPE", dtype},
                                      {"DERIVATIVES_PER_THREAD", py::int_(beam::DERIVATIVES_PER_THREAD)},
                                  });
    // The lambda keeps its own reference to dtype, the same object exported as DERIVATIVES_DTYPE,
    // so an array carrying that object passes the identity test in result_records without a
    // comparison of fields.
    beam_module.def(
        "derivatives",
        [dtype](const py::array& heights, const py::array& widths, py::array results, unsigned threads) {
          // This has to come first: it establishes that results is one-dimensional, which shape(0)
          // relies on, and that its memory can be written as D records.
          D* out = result_records<D>(results, dtype);
          const py::ssize_t n = results.shape(0);
          // The members are checked against n and their addresses and strides taken here, while
          // the interpreter lock is still held; afterwards the slices read plain memory. The
          // temporary lives until the whole call returns, so the reference evaluate_batch holds to
          // it stays valid. With n = 0 no slice runs.
          evaluate_batch<beam::DesignD>(beam::derivatives, out, n, threads, beam::DERIVATIVES_PER_THREAD,
                                        structural::python::BeamMembers<double>(heights, widths, n));
        },
        py::arg("heights"), py::arg("widths"), py::arg("results"), py::arg("threads"),
        "The double-precision values and derivatives of the n designs of float64\n"
        "heights and widths, each of shape (n, 5) or (5,) for all, into the n records\n"
        "of DERIVATIVES_DTYPE `results`, on `threads` threads (0: one per core).\n"
        "structural.beam.derivatives checks the arguments.");
  }
  {
    namespace truss = structural::truss;
    using D = truss::Derivatives;
    constexpr py::ssize_t bars = truss::BARS_COUNT, values = truss::DESIGN_VALUES;
    // guards is a four-byte integer among eight-byte doubles, so the struct may hold padding;
    // offsetof and sizeof carry it into the dtype.
    const py::dtype dtype = record_dtype(
        {
            {"weight", offsetof(D, weight), "f8", {}},
            {"angles", offsetof(D, angles), "f8", {truss::ANGLES_COUNT}},
            {"min_length", offsetof(D, min_length), "f8", {}},
            {"max_length", offsetof(D, max_length), "f8", {}},
            {"forces", offsetof(D, forces), "f8", {bars}},
            {"radii", offsetof(D, radii), "f8", {bars}},
            {"lengths", offsetof(D, lengths), "f8", {bars}},
            {"guards", offsetof(D, guards), "u4", {}},
            {"d_weight", offsetof(D, d_weight), "f8", {values}},
            {"d_angles", offsetof(D, d_angles), "f8", {truss::ANGLES_COUNT, values}},
            {"d_min_length", offsetof(D, d_min_length), "f8", {values}},
            {"d_max_length", offsetof(D, d_max_length), "f8", {values}},
            {"d_forces", offsetof(D, d_forces), "f8", {bars, values}},
            {"d_radii", offsetof(D, d_radii), "f8", {bars, values}},
            {"d_lengths", offsetof(D, d_lengths), "f8", {bars, values}},
        },
        sizeof(D));
    export_constants(truss_module, {
                                       {"DESIGN_VALUES", py::int_(truss::DESIGN_VALUES)},
                                       {"DERIVATIVES_DTYPE", dtype},
                                       {"DERIVATIVES_PER_THREAD", py::int_(truss::DERIVATIVES_PER_THREAD)},
                                   });
    truss_module.def(
        "derivatives",
        [dtype](const py::array& nodes, const py::array& panel_length, const py::array& height,
                const py::array& loads, py::array results, unsigned threads) {
          D* out = result_records<D>(results, dtype);
          const py::ssize_t n = results.shape(0);
          // With 4 threads the first slice is 4 * DERIVATIVES_PER_THREAD designs, and a batch of
          // up to one and a half times that runs as a single slice.
          evaluate_batch<truss::DesignD>(
              truss::derivatives, out, n, threads, truss::DERIVATIVES_PER_THREAD,
              structural::python::TrussMembers<double>(nodes, panel_length, height, loads, n));
        },
        py::arg("nodes"), py::arg("panel_length"), py::arg("height"), py::arg("loads"), py::arg("results"),
        py::arg("threads"),
        "The double-precision values and derivatives of n designs into the n records\n"
        "of DERIVATIVES_DTYPE `results`, on `threads` threads (0: one per core). The\n"
        "members are float64 arrays of one row per design, or of one design's shape\n"
        "for all: nodes (n, 6, 2), panel_length and height (n,), loads (n, 7).\n"
        "structural.truss.derivatives checks the arguments.");
  }
}
