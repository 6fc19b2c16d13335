#pragma once
// The plot path of trussplot.out.
#include <span>

#include <structural/truss.hpp>

namespace structural::truss::detail {

// The plot path in design units, mirrored about the straight chord: 28
// points, each consecutive pair the two ends of one bar, from the design's
// node factors.
void fill_plot_points(std::span<const Point, DESIGN_NODES_COUNT> design_nodes,
                      std::span<Point, OUTLINE_POINTS> outline);

}  // namespace structural::truss::detail
