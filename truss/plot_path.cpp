#include "truss/plot_path.hpp"

namespace structural::truss::detail {
namespace {

// Design node i of the path (1-based), or a fixed node at (x, y).
struct PathPoint {
  int design_node;  // 0 for a fixed node
  float x, y;
};

// The path runs panel by panel: design node i, the chord node at 8 - i, the
// chord node at 7 - i, back to design node i, on to design node i + 1; from
// design node 6 it closes over the second wall node and the wall.
constexpr PathPoint PATH[PLOT_POINTS] = {
    {1, 0, 0}, {0, 7, 0}, {0, 6, 0}, {1, 0, 0}, {2, 0, 0}, {0, 6, 0}, {0, 5, 0},  {2, 0, 0},  {3, 0, 0},  {0, 5, 0},
    {0, 4, 0}, {3, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 3, 0}, {4, 0, 0}, {5, 0, 0},  {0, 3, 0},  {0, 2, 0},  {5, 0, 0},
    {6, 0, 0}, {0, 2, 0}, {0, 1, 0}, {6, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}, {0, 0, -1},
};

}  // namespace

void fill_plot_points(const float (&NODEX)[DESIGN_NODES], const float (&NODEY)[DESIGN_NODES],
                      float (&PLOTX)[PLOT_POINTS], float (&PLOTY)[PLOT_POINTS]) {
  // Unrolled, each point's kind is known at compile time: the loop becomes
  // one copy (or one constant) per coordinate.
#pragma GCC unroll 28
  for (int k = 0; k < PLOT_POINTS; ++k) {
    const PathPoint& p = PATH[k];
    if (p.design_node == 0) {
      PLOTX[k] = p.x;
      PLOTY[k] = p.y;
    } else {
      PLOTX[k] = NODEX[p.design_node - 1];
      PLOTY[k] = -NODEY[p.design_node - 1];  // mirrored: a y of 0 becomes -0
    }
  }
}

}  // namespace structural::truss::detail
