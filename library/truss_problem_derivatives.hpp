#pragma once
// The truss problem's constraints, written once over the scalar type S
// (double from the single-precision result, a dual number from the
// double-precision model's), and its derivatives of one vector, compiled
// once per target of the batches' lanes (library/lanes_target.hpp): the
// dual numbers' twelve partials fill three 256-bit registers in the AVX2
// copy and six pairs of doubles in the baseline, each partial made by the
// same operations in the same order in both.
#include <array>
#include <cmath>
#include <span>
#include <structural/truss_problem.hpp>

#include "library/lanes_target.hpp"
#include "scalar/model_scalar.hpp"

namespace structural::truss::problem::formulas {

using structural::detail::value_of;

inline constexpr double ROOT_THREE = 1.7320508075688772;

// Twice the signed area of triangle (a, b, c) of `nodes` (1-based numbers)
// and the sum of its squared sides: positive when c lies to the left of
// a -> b.
template <class S>
void triangle(const std::array<BasicPoint<S>, NODES>& nodes, int a, int b, int c, S& cross, S& squares) {
  const S abx = nodes[b - 1].x - nodes[a - 1].x, aby = nodes[b - 1].y - nodes[a - 1].y;
  const S acx = nodes[c - 1].x - nodes[a - 1].x, acy = nodes[c - 1].y - nodes[a - 1].y;
  const S bcx = acx - abx, bcy = acy - aby;
  cross = abx * acy - aby * acx;
  squares = (abx * abx + aby * aby) + (acx * acx + acy * acy) + (bcx * bcx + bcy * bcy);
}

// The constraints of `settings` (truss_problem.hpp, CONSTRAINT_NAMES) from
// the node positions and the shortest and longest bar of one result, over
// S: double from the single-precision result, a dual number from the
// double-precision model's.
template <class S>
std::array<S, CONSTRAINTS> constraints_of(const Settings& settings, const std::array<BasicPoint<S>, NODES>& nodes,
                                          const S& min_length, const S& max_length) {
  using std::sqrt;
  const double length = double(settings.panel_length), height = double(settings.height);
  std::array<S, CONSTRAINTS> g;
  g[0] = 1.0 - min_length / settings.min_length;
  if (std::isinf(settings.max_length)) {
    g[1] = S(-1.0);
  } else {
    g[1] = max_length / settings.max_length - 1.0;
  }
  // The tip triangle with node 2 first, so that node 3 above the chord (for
  // a positive panel length) makes it positive like the panel triangles.
  std::array<S, TRIANGLES> crosses, squares;
  triangle(nodes, 2, 1, 3, crosses[0], squares[0]);
  for (int k = 1; k <= DESIGN_NODES_COUNT; ++k) triangle(nodes, 2 * k, 2 * k + 1, 2 * k + 3, crosses[k], squares[k]);
  for (int k = 0; k < DESIGN_NODES_COUNT; ++k) {
    const BasicPoint<S>& node = nodes[DESIGN_NODES[k] - 1];
    const BasicPoint<S>& next = nodes[(k + 1 < DESIGN_NODES_COUNT ? DESIGN_NODES[k + 1] : ROLLER_NODE) - 1];
    g[2 + k] = settings.height_margin - node.y / height;
    g[8 + k] = settings.step_margin - (node.x - next.x) / length;
    // The distance of the chord node below the line of the shaped-chord bar
    // (nodes node, next): twice the triangle's area over the bar's length.
    const S dx = next.x - node.x, dy = next.y - node.y;
    const S chord = sqrt(dx * dx + dy * dy);
    if (value_of(chord) == 0.0) {
      g[14 + k] = S(settings.clearance_margin);
    } else {
      g[14 + k] = settings.clearance_margin - crosses[k + 1] / chord / height;
    }
  }
  for (int t = 0; t < TRIANGLES; ++t) {
    if (value_of(squares[t]) == 0.0) {
      g[20 + t] = S(settings.shape_margin);
    } else {
      g[20 + t] = settings.shape_margin - 2.0 * ROOT_THREE * crosses[t] / squares[t];
    }
  }
  return g;
}

STRUCTURAL_LANES_FUNCTION(Derivatives derivatives_one(const Settings& settings,
                                                      std::span<const double, VARIABLES> x) noexcept;)

}  // namespace structural::truss::problem::formulas
