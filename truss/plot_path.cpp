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
constexpr PathPoint PATH[OUTLINE_POINTS] = {
    {1, 0, 0}, {0, 7, 0}, {0, 6, 0}, {1, 0, 0}, {2, 0, 0}, {0, 6, 0}, {0, 5, 0},  {2, 0, 0},  {3, 0, 0},  {0, 5, 0},
    {0, 4, 0}, {3, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 3, 0}, {4, 0, 0}, {5, 0, 0},  {0, 3, 0},  {0, 2, 0},  {5, 0, 0},
    {6, 0, 0}, {0, 2, 0}, {0, 1, 0}, {6, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}, {0, 0, -1},
};

}  // namespace

void fill_plot_points(std::span<const Point, DESIGN_NODES_COUNT> design_nodes,
                      std::span<Point, OUTLINE_POINTS> outline) {
  // Unrolled, each point's kind is known at compile time: the loop becomes
  // one copy (or one constant) per coordinate.
#pragma GCC unroll 28
  for (int k = 0; k < OUTLINE_POINTS; ++k) {
    const PathPoint& p = PATH[k];
    if (p.design_node == 0) {
      outline[k] = {p.x, p.y};
    } else {
      const Point& node = design_nodes[p.design_node - 1];
      outline[k] = {node.x, -node.y};  // mirrored: a y of 0 becomes -0
    }
  }
}

}  // namespace structural::truss::detail
