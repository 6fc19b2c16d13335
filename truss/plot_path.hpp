#pragma once
// The plot path of trussplot.out.
#include "truss/statik.hpp"

namespace structural::truss::detail {

inline constexpr int PLOT_POINTS = 28;

// The plot path in design units, mirrored about the straight chord: 28
// points, each consecutive pair the two ends of one bar.
void fill_plot_points(const float (&NODEX)[DESIGN_NODES], const float (&NODEY)[DESIGN_NODES],
                      float (&PLOTX)[PLOT_POINTS], float (&PLOTY)[PLOT_POINTS]);

}  // namespace structural::truss::detail
