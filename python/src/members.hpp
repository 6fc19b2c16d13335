#pragma once
// The members of a batch of beam or truss designs, read in place from the
// arrays the package makes (single precision for the evaluations, double
// for the derivatives) and laid out as the library's Design or DesignD
// struct of design i: the fill of evaluate_batch.
#include <pybind11/numpy.h>

#include <cstddef>

#include <structural/beam.hpp>
#include <structural/truss.hpp>

#include "arrays.hpp"

namespace structural::python {

template <class T>
class BeamMembers {
 public:
  BeamMembers(const py::array& heights, const py::array& widths, py::ssize_t designs)
      : heights_(heights, "heights", designs, {beam::SEGMENTS}), widths_(widths, "widths", designs, {beam::SEGMENTS}) {}

  template <class Design>
  void operator()(Design& d, py::ssize_t i) const {
    for (std::size_t k = 0; k < beam::SEGMENTS; ++k) {
      d.heights[k] = heights_(i, k);
      d.widths[k] = widths_(i, k);
    }
  }

 private:
  Member<T> heights_, widths_;
};

template <class T>
class TrussMembers {
 public:
  TrussMembers(const py::array& nodes, const py::array& panel_length, const py::array& height, const py::array& loads,
               py::ssize_t designs)
      : nodes_(nodes, "nodes", designs, {truss::DESIGN_NODES_COUNT, 2}),
        panel_length_(panel_length, "panel_length", designs, {}),
        height_(height, "height", designs, {}),
        loads_(loads, "loads", designs, {truss::LOADS}) {}

  template <class Design>
  void operator()(Design& d, py::ssize_t i) const {
    for (std::size_t k = 0; k < truss::DESIGN_NODES_COUNT; ++k) d.nodes[k] = {nodes_(i, 2 * k), nodes_(i, 2 * k + 1)};
    d.panel_length = panel_length_(i, 0);
    d.height = height_(i, 0);
    for (std::size_t m = 0; m < truss::LOADS; ++m) d.loads[m] = loads_(i, m);
  }

 private:
  Member<T> nodes_, panel_length_, height_, loads_;
};

}  // namespace structural::python
